#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/pareto_archive.h"
#include "community/random.h"
#include "model/individual.h"
#include "model/network.h"
#include "model/reference_file.h"
#include "objectives/objectives.h"
#include "search/guided_search.h"
#include "search/parallel_evaluation.h"
#include "search/run_result.h"
#include "search/search_settings.h"

namespace commpare {

// Thrown out of a run whose observer asked it to stop.
struct RunCancelled {};

// What a run starts from, all in memory.
struct RunInputs {
    SearchSettings settings;
    Network network;
    std::vector<ReferencePoint> referenceData;
    // The ground truth of measure type 0 (empty for other measures).
    Partition groundTruth;
};

// What a run tells as it goes, in the order it happens; the engine prints
// nothing itself. Every event is optional.
struct RunObserver {
    // A generation begins; `generation` counts from 0.
    std::function<void(int generation)> onGenerationStart;
    // Text the tool's fixed messages add ("Warning: err!\n", "ERROR!\n", an
    // objective's "Out of Memory", ...), in the order the run produced them.
    std::function<void(std::string_view text)> onMessage;
    // Called after each generation with the number done; returning false
    // stops the run with RunCancelled.
    std::function<bool(int generationsDone)> onGeneration;
    // Called once after the last generation, before the final rescaling.
    std::function<void()> onGenerationsFinished;
    // The archive's values after the final rescaling, member by member.
    std::function<void(std::span<const std::pair<double, double>> values)> onNormalisedValues;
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
    ~EvolutionRun() = default;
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
    // Tests only: see ParallelEvaluator::setScoringHookForTesting.
    void setScoringHookForTesting(ParallelEvaluator::ScoringHook hook) {
        batchEvaluator_.setScoringHookForTesting(std::move(hook));
    }

  private:
    void evaluate(Individual& individual);
    // Hands the messages gathered since the last call to the observer.
    void flushMessages();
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
    // A variation pass: a mutation of `first` (second < 0) or a crossover of
    // the two; for the guided search also its seed and the wave it runs in.
    struct VariationPass {
        int first = 0;
        int second = -1;
        std::uint32_t seed = 0;
        int wave = 0;
    };
    bool drawPass(VariationPass& pass);
    void evaluatePass(const VariationPass& pass);
    void varyOffspring();
    void varyGuidedOffspring();
    // Offers offspring i to the archive. The guided search offers only a
    // partition that no member holds: members whose key equals the
    // candidate's are decoded and compared. keyReady: the pool holds the
    // candidate's key from its latest batch; otherwise it is decoded here.
    void offer(std::size_t i, bool keyReady);
    // The same for any candidate: with `key` null it is decoded here.
    void offerCandidate(const Individual& candidate, const std::uint64_t* key, int communities);
    // The guided search's ladders for the run's objective pair
    // (GuidedSearch::ladderPartitions), scored and offered after the
    // initial population.
    void offerLadders();

    const RunInputs& inputs_;
    const SearchSettings& settings_;
    const Network& network_;
    RunObserver observer_;
    // Messages of the run not yet handed to the observer, and the sink that
    // gathers them there.
    std::string messages_;
    MessageSink sink_;
    int mutationCount_ = 0;
    RandomSource random_;
    // Scores one candidate at a time; its messages are gathered.
    ObjectiveEvaluator evaluator_;
    // The guided search's decodings of a candidate and an archive member,
    // to tell apart partitions whose keys agree.
    DecodedPartition candidateDecoding_;
    DecodedPartition memberDecoding_;
    // Per child of the guided search: its parent's kept labels (null when
    // not kept) and the seed of its mutation.
    std::vector<const std::vector<int>*> parentLabels_;
    std::vector<std::uint32_t> childSeeds_;
    // Members chosen for the first time, whose labels are decoded into the
    // place kept for them before the children are mutated.
    std::vector<std::pair<int, std::vector<int>*>> labelsToKeep_;
    // The guided search's passes of a generation.
    std::vector<VariationPass> passes_;
    std::vector<int> lastWave_;
    std::vector<std::size_t> waveMembers_;
    // Declared before the pool that writes to them, so that they are
    // destroyed after its threads have been joined.
    std::vector<Individual> offspring_;
    // Scores waiting candidates on every thread of the run.
    ParallelEvaluator batchEvaluator_;
    // No gene draw can print: every neighbour entry names a node. Then the
    // candidates waiting for values are scored together.
    bool batched_;
    // And no evaluation can print: each offspring is scored once.
    bool scoreOnce_;
    ParetoArchive archive_;
    // Present only for the guided search.
    std::unique_ptr<GuidedSearch> guided_;
};

// Builds and runs one search from its inputs.
RunResult runEvolution(const RunInputs& inputs, const RunObserver& observer);

// Milliseconds of a monotonic clock; stands in for the system tick counter.
std::int64_t millisecondTicks();

}  // namespace commpare
