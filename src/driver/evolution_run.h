#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/pareto_archive.h"
#include "driver/arguments.h"
#include "driver/random.h"
#include "model/individual.h"
#include "model/network.h"
#include "model/reference_file.h"
#include "objectives/objectives.h"
#include "report/results_report.h"
#include "report/solution_selector.h"

namespace commpare {

// Thrown when the run must stop after printing one of the tool's own fatal
// messages on the console ("Warning: Can not open file1!\n", ...). The process
// then exits with status 1.
struct FatalStop {
    std::string consoleMessage;
};

// Everything of one run: the parameters, the network, the reference points,
// the generator, the archive with its grid, the statistics and the values the
// report prints. Construction loads the inputs and seeds the generator.
class EvolutionRun {
  public:
    // Prints the network reader's lines on `console`. Throws InputError for a
    // bad network file and FatalStop when the reference file cannot be opened
    // for reading and update.
    EvolutionRun(const RunParameters& parameters, std::uint32_t seed, std::FILE* console = stdout);

    void createInitialPopulation();
    // The generations, the final normalisation and selection, the timing and
    // the results file.
    void runGenerations();

    const RunParameters& parameters() const { return parameters_; }
    const Network& network() const { return network_; }
    const std::vector<ReferencePoint>& referenceData() const { return referenceData_; }
    const std::string& resultFileName() const { return resultFileName_; }
    int nodeCount() const { return nodeCount_; }
    int mutationCount() const { return mutationCount_; }
    std::uint32_t seed() const { return seed_; }
    RandomSource& random() { return random_; }
    const ParetoArchive& archive() const { return archive_; }
    std::vector<Individual>& archiveMembers() { return archive_.members(); }
    // The archive's objective values as they were before the final rescaling.
    const std::vector<std::pair<double, double>>& rawObjectiveValues() const {
        return rawObjectiveValues_;
    }
    // Where a progress line is drawn while generations run (only when that
    // stream is a terminal); none by default.
    void setProgressStream(std::FILE* stream) { progressStream_ = stream; }

    int generationsRun() const { return generationsRun_; }
    std::int64_t elapsedTicks() const { return elapsedTicks_; }
    double pearsonSum() const { return pearsonSum_; }
    const std::optional<SolutionList>& maxQSolutions() const { return maxQSolutions_; }
    const std::optional<SolutionList>& maxDistanceSolutions() const {
        return maxDistanceSolutions_;
    }
    const std::optional<ReportValues>& reportValues() const { return reportValues_; }

  private:
    void evaluate(Individual& individual);
    Individual randomIndividual();
    void selectParents();
    void varyOffspring();

    RunParameters parameters_;
    std::FILE* console_;
    std::FILE* progressStream_ = nullptr;
    std::uint32_t seed_;
    std::string resultFileName_;
    Network network_;
    int nodeCount_ = 0;
    int mutationCount_ = 0;
    std::vector<ReferencePoint> referenceData_;
    RandomSource random_;
    ObjectiveEvaluator evaluator_;
    ParetoArchive archive_;
    std::vector<Individual> offspring_;

    int generationsRun_ = 0;
    std::int64_t startTick_ = 0;
    std::int64_t endTick_ = 0;
    std::int64_t elapsedTicks_ = 0;
    double pearsonSum_ = 0.0;
    std::optional<SolutionList> maxQSolutions_;
    std::optional<SolutionList> maxDistanceSolutions_;
    std::optional<ReportValues> reportValues_;
    std::vector<std::pair<double, double>> rawObjectiveValues_;
};

// Milliseconds of a monotonic clock; stands in for the system tick counter.
std::int64_t millisecondTicks();

}  // namespace commpare
