#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/individual.h"
#include "model/message_sink.h"
#include "model/network.h"
#include "objectives/log_factorial_table.h"
#include "objectives/partition_statistics.h"

namespace commpare {

// Everything an objective reads and may write while it scores one candidate.
struct ScoreInputs {
    const PartitionStatistics& statistics;
    const Network& network;
    LogFactorialTable& logFactorials;  // id 9
    MessageSink& messages;             // id 9's "error" and "Out of Memory"
};

// An objective computed from the statistics of a decoded candidate.
using Score = double (*)(ScoreInputs&);

// What a score counts, read the same way in both kinds of network: the
// adjacency entries of an unweighted network as ints, or the weights of a
// weighted one as doubles. A score written once over `Value` reads either;
// with whole-number weights the doubles hold exactly the counts of the
// network that lists each entry w times, so both give the same bits.
struct EntryCounts {
    using Value = int;
    const PartitionStatistics& s;
    const Network& network;
    // T, vol_c, E[c][c], cut_c.
    int total() const { return s.entryTotal(); }
    int volume(int c) const { return s.volume(c); }
    int inside(int c) const { return s.inside(c); }
    int cut(int c) const { return s.cut(c); }
    // in(v) and deg(v).
    int nodeInside(int v) const { return s.insideEntries(v); }
    int nodeTotal(int v) const { return network.degree(v); }
    // m of the description length: the lines of the file.
    int links() const { return network.edgeCount(); }
    // The integer halving of the published definitions.
    static int half(int x) { return x / 2; }
};

struct WeightSums {
    using Value = double;
    const PartitionStatistics& s;
    const Network& network;
    double total() const { return s.totalWeight(); }
    double volume(int c) const { return s.volumeWeight(c); }
    double inside(int c) const { return s.insideWeight(c); }
    double cut(int c) const { return s.cutWeight(c); }
    double nodeInside(int v) const { return s.insideNodeWeight(v); }
    // The strength of v: its entries' weights summed.
    double nodeTotal(int v) const { return network.strength(v); }
    double links() const { return network.totalWeight(); }
    // The floor of half the sum, as the integer halving of counts.
    static double half(double x) { return std::floor(x / 2); }
};

// Runs `score` on the counts or on the weights of the statistics.
template <typename Score>
double scoreCounts(ScoreInputs& in, Score score) {
    if (in.statistics.weighted()) {
        return score(WeightSums{in.statistics, in.network});
    }
    return score(EntryCounts{in.statistics, in.network});
}

// Cut and density (ids 1, 2, 3, 4, 11).
double conductanceScore(ScoreInputs& in);
double edgeExpansionScore(ScoreInputs& in);
double cutRatioScore(ScoreInputs& in);
double normalizedCutScore(ScoreInputs& in);
double internalDensityScore(ScoreInputs& in);

// Out-degree fractions and community score (ids 5, 6, 7, 10).
double averageOdfScore(ScoreInputs& in);
double maxOdfScore(ScoreInputs& in);
double flakeOdfScore(ScoreInputs& in);
double communityScoreComplementScore(ScoreInputs& in);

// Modularity and its two halves (ids 8, 16, 17).
double modularityComplementScore(ScoreInputs& in);
double interEdgeFractionScore(ScoreInputs& in);
double degreeShareSquaresScore(ScoreInputs& in);

// Description length (id 9); needs the earlier pairs of every row.
double descriptionLengthScore(ScoreInputs& in);

// Node pairs of a community of s nodes, s(s - 1) / 2, and the node pairs
// s_j * s_c between two communities, both in 64 bits: the products pass 2^31
// from 46,342 members on.
inline std::int64_t nodePairsWithin(int s) {
    return static_cast<std::int64_t>(s) * (s - 1) / 2;
}
inline std::int64_t nodePairsBetween(int sj, int sc) {
    return static_cast<std::int64_t>(sj) * sc;
}

}  // namespace commpare
