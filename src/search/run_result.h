#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace commpare {

// One archive member at the end of a run.
struct FrontMember {
    std::vector<int> genes;
    // Objective values as evaluated, and after the archive's rescaling to
    // [0, 1] (equal to the raw ones when the archive was not rescaled).
    std::pair<double, double> raw;
    std::pair<double, double> rescaled;
    // Q = 1 - the value of objective 8.
    double q = 0.0;
    // Distance from the nearest reference point; set by the maximum-distance
    // selection only.
    double distance = 0.0;
    // membership[v] is the index of v's community in decoding order.
    std::vector<int> membership;
    int communityCount = 0;
    // NMI against the run's measure, when the measure computes one.
    std::optional<double> nmi;
    // Another member of a different partition weakly dominates this one by
    // the raw values (see markFront); a duplicate carries its original's flag.
    bool dominated = false;
    // The earliest member with the same partition, when this is not it.
    std::optional<int> duplicateOf;
};

// The figures of the solution the full report names (selection type 2).
struct ReportedSolution {
    int index = -1;
    std::optional<double> NMI;
    int CommNum = 0;
    double cnAve = 0.0;
    double cnDiff = 0.0;
};

// Why a run that was asked to stop on convergence stopped.
struct Convergence {
    // The front went unchanged for the asked number of generations; false:
    // the generation cap came first.
    bool converged = false;
    // Generations in a row, at the end, that added no point beyond the front.
    int quietGenerations = 0;
};

// Everything a finished run yields: what the results file, the JSON, the
// console and the Python binding are written from.
struct RunResult {
    std::uint32_t seed = 0;
    int threads = 1;
    int nodeCount = 0;
    // Adjacency entries: each undirected edge counts twice.
    int edgeCount = 0;
    // Whether the network carried weights, and their total (the weighted
    // edgeCount: each undirected edge's weight counts twice).
    bool weighted = false;
    double totalWeight = 0.0;

    std::vector<FrontMember> front;
    int generationsRun = 0;
    std::int64_t elapsedTicks = 0;
    // Over the generations asked for, or over those run when the run was
    // asked to stop on convergence.
    double pearsonAverage = 0.0;
    // Set when the run was asked to stop on convergence.
    std::optional<Convergence> convergence;

    // Archive indices that the selection picked (best first), empty when none
    // was asked for or the archive is empty.
    std::vector<int> selected;
    std::optional<ReportedSolution> reported;
};

}  // namespace commpare
