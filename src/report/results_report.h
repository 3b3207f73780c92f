#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "model/individual.h"
#include "model/network.h"
#include "report/solution_selector.h"

namespace commpare {

// What the results file is written from.
struct ReportInput {
    int exitType = 0;
    int populationSize = 0;
    int generationCount = 0;
    double crossoverRate = 0.0;
    double mutationRate = 0.0;
    int measureType = 0;
    int selectionType = 0;
    const Network* network = nullptr;
    std::vector<Individual>* archive = nullptr;
    int generationsRun = 0;
    std::int64_t elapsedTicks = 0;
    double pearsonAverage = 0.0;
    const SolutionList* maxDistanceSolutions = nullptr;
    // Where the ground truth of measure type 0 is read from.
    std::string groundTruthFile = "community.txt";
};

// The figures the report computed for the solution it reported.
struct ReportValues {
    int chosenIndex = -1;
    int CommNum = 0;
    std::optional<double> NMI;
    double cnAve = 0.0;
    double cnDiff = 0.0;
};

// Writes the results file (created or emptied): for selection type 2 the
// parameters, the statistics and the maximum-distance solution of highest Q
// with its measures and cluster listing (its solution line also on `console`);
// for selection type 0 one line per archive member; otherwise nothing. Returns
// nothing when the file cannot be opened; then nothing is written.
std::optional<ReportValues> writeReport(const std::string& resultFileName, const ReportInput& input,
                                        std::FILE* console = stdout);

}  // namespace commpare
