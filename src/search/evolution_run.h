#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/pareto_archive.h"
#include "model/individual.h"
#include "model/network.h"
#include "model/reference_file.h"
#include "objectives/objectives.h"
#include "search/guided_search.h"
#include "search/parallel_evaluation.h"
#include "search/random.h"
#include "search/run_result.h"

namespace commpare {

// Thrown when the run must stop after printing one of the tool's own fatal
// messages on the console ("Warning: Can not open file1!\n", ...). The process
// then exits with status 1.
struct FatalStop {
    std::string consoleMessage;
    // What standard error adds: which file, and why.
    std::string detail;
};

// Thrown out of a run whose observer asked it to stop.
struct RunCancelled {};

// What a run starts from, all in memory.
struct RunInputs {
    RunParameters parameters;
    RunOptions options;
    Network network;
    std::vector<ReferencePoint> referenceData;
    // The ground truth of measure type 0 (empty for other measures).
    Partition groundTruth;
    std::uint32_t seed = 0;
};

// Where a run speaks. A null console silences it.
struct RunObserver {
    std::FILE* console = nullptr;
    // Called after each generation with the number done; returning false
    // stops the run with RunCancelled.
    std::function<bool(int generationsDone)> onGeneration;
    // Called once after the last generation, before the final figures.
    std::function<void()> onGenerationsFinished;
};

// When a generation's offspring are scored. Mutation and crossover read genes
// only and a candidate's values depend on its genes alone, so scoring each
// offspring once, after the variation passes, stores the same values as
// scoring it after every change; only the messages an evaluation may print
// tell the two apart.
enum class EvaluationSchedule {
    // Waiting candidates scored together on the run's threads: each
    // offspring once per generation whenever no evaluation can print,
    // otherwise after every change.
    automatic,
    // Each candidate alone, on the calling thread, right after each change,
    // as the generation loop is written.
    asWritten,
};

// One run of the search: the initial population, the generations, the final
// rescaling, figures and selection. Owns the generator, the archive with its
// grid and the offspring; reads its inputs, which must outlive it.
class EvolutionRun {
  public:
    EvolutionRun(const RunInputs& inputs, const RunObserver& observer,
                 EvaluationSchedule schedule = EvaluationSchedule::automatic);
    ~EvolutionRun();
    EvolutionRun(const EvolutionRun&) = delete;
    EvolutionRun& operator=(const EvolutionRun&) = delete;

    void createInitialPopulation();
    // The generations, then the final rescaling, figures and selection; the
    // elapsed time runs from the first generation to the end of selection.
    RunResult runGenerations();

    const ParetoArchive& archive() const { return archive_; }
    int threadCount() const { return batchEvaluator_.threadCount(); }
    // True when offspring are scored once per generation.
    bool scoresOncePerGeneration() const { return scoreOnce_; }
    RandomSource& random() { return random_; }
    int mutationCount() const { return mutationCount_; }

  private:
    void evaluate(Individual& individual);
    // Scores the first `count` offspring together, then prints what each
    // evaluation printed, in offspring order.
    void evaluateOffspring(std::size_t count);
    Individual randomIndividual();
    void randomGenes(Individual& individual);
    // The search's mutation and crossover: the design's operators, or the
    // guided ones when the options ask for them.
    void mutate(Individual& individual);
    void cross(Individual& first, Individual& second);
    void selectParents();
    void varyOffspring();

    const RunInputs& inputs_;
    const RunParameters& parameters_;
    const Network& network_;
    RunObserver observer_;
    // Where silenced text goes; opened only when something is silenced.
    std::FILE* nullSink_;
    std::FILE* console_;
    // The generation lines go here: the console, or nowhere when quiet.
    std::FILE* generationLines_;
    int mutationCount_ = 0;
    RandomSource random_;
    // Scores one candidate at a time, printing straight to the console.
    ObjectiveEvaluator evaluator_;
    // Scores waiting candidates on every thread of the run.
    ParallelEvaluator batchEvaluator_;
    // No gene draw can print: every neighbour entry names a node. Then the
    // candidates waiting for values are scored together.
    bool batched_;
    // And no evaluation can print: each offspring is scored once.
    bool scoreOnce_;
    ParetoArchive archive_;
    std::vector<Individual> offspring_;
    // Present only for the guided search.
    std::unique_ptr<GuidedSearch> guided_;
};

// Builds and runs one search from its inputs.
RunResult runEvolution(const RunInputs& inputs, const RunObserver& observer);

// Milliseconds of a monotonic clock; stands in for the system tick counter.
std::int64_t millisecondTicks();

}  // namespace commpare
