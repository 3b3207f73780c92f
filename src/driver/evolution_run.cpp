/*
 * Evolves gene vectors against a Pareto archive and turns the final archive into the figures of a
 * RunResult. The archive is first filled with random individuals; each generation then copies
 * parents out of its cells, mutates and varies the copies, and offers them back. Selection needs
 * at least one archived member, so the initial population has to come first. Selection, mutation
 * and crossover share random_, so changing the order of their draws changes what a seed yields.
 */
#include "driver/evolution_run.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "archive/front_statistics.h"
#include "driver/arguments.h"
#include "driver/progress.h"
#include "driver/variation.h"
#include "report/final_figures.h"

namespace commpare {

std::int64_t millisecondTicks() {
    using namespace std::chrono;
    // The steady clock has an arbitrary origin, so only the difference of two readings means
    // anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The sink is opened only when something must be silenced: no console was given, or quiet drops
// the generation lines. Otherwise it stays null.
std::FILE* openNullSink(const RunInputs& inputs, const RunObserver& observer) {
    const bool needed = observer.console == nullptr || inputs.options.quiet;
    return needed ? std::fopen("/dev/null", "w") : nullptr;
}

}  // namespace

// Members are initialised in declaration order, so nullSink_ has to be declared before console_,
// and console_ before generationLines_, evaluator_ and archive_.
EvolutionRun::EvolutionRun(const RunInputs& inputs, const RunObserver& observer)
    : inputs_(inputs),
      parameters_(inputs.parameters),
      network_(inputs.network),
      observer_(observer),
      nullSink_(openNullSink(inputs, observer)),
      console_(observer.console != nullptr ? observer.console : nullSink_),
      generationLines_(inputs.options.quiet ? nullSink_ : console_),
      mutationCount_(mutationCountFor(inputs.network.nodeCount())),
      random_(inputs.seed),
      evaluator_(console_),
      archive_(console_) {
    // A null stream here means the sink was needed and could not be opened. The destructor does
    // not run after this throw, but there is no open sink to close either.
    if (console_ == nullptr || generationLines_ == nullptr) {
        throw std::runtime_error("cannot open /dev/null to silence the run");
    }
}

EvolutionRun::~EvolutionRun() {
    // Only the sink belongs to the run; a console passed in by the observer is left open.
    if (nullSink_ != nullptr) {
        std::fclose(nullSink_);
    }
}

void EvolutionRun::evaluate(Individual& individual) {
    evaluator_.evaluateObjectives(parameters_.firstObjective, parameters_.secondObjective,
                                  individual, network_);
}

Individual EvolutionRun::randomIndividual() {
    Individual individual;
    for (int i = 0; i < network_.nodeCount(); ++i) {
        individual.appendGene(randomNeighbourGene(network_, i, random_, console_));
    }
    return individual;
}

void EvolutionRun::createInitialPopulation() {
    for (int i = 0; i < parameters_.populationSize; ++i) {
        Individual individual = randomIndividual();
        evaluate(individual);
        archive_.updateArchive(individual, parameters_.archiveSize);
    }
}

// Region-based selection: a random non-empty grid cell, then a random member of
// it; every copy is mutated once and evaluated. The offspring vector keeps its
// Individuals from generation to generation so that their gene buffers are
// reused; only the first populationSize entries are live.
void EvolutionRun::selectParents() {
    constexpr int axis = ParetoArchive::kCellsPerAxis;
    const auto count = static_cast<std::size_t>(std::max(parameters_.populationSize, 0));
    if (offspring_.size() < count) {
        offspring_.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        int cell;
        do {
            // Row and column are drawn separately and joined into one index: with 10 cells per
            // axis, draws 23 and 47 give 10 * 3 + 7 = 37. Empty cells are drawn again, so a sparse
            // cell is as likely as a crowded one.
            const int r1 = random_.rand();
            const int r2 = random_.rand();
            cell = axis * (r1 % axis) + (r2 % axis);
        } while (archive_.cell(cell).size() == 0);
        const int member = random_.rand() % archive_.cell(cell).size();
        offspring_[i] = archive_.cellMember(cell, member);
        neighbourMutation(offspring_[i], network_, mutationCount_, random_, console_);
        evaluate(offspring_[i]);
    }
}

void EvolutionRun::varyOffspring() {
    const int size = parameters_.populationSize;
    for (int pass = 0; pass < size; pass += 2) {
        // One unit draw picks the branch. With a mutation rate of 0.2 and a crossover rate of 0.7,
        // 0.15 mutates, 0.5 crosses over and 0.95 leaves the offspring as they are.
        const double u = random_.randomUnit();
        if (u < parameters_.mutationRate) {
            const int k = random_.randomInt(0, size - 1);
            neighbourMutation(offspring_[k], network_, mutationCount_, random_, console_);
            evaluate(offspring_[k]);
        } else if (u < parameters_.crossoverRate + parameters_.mutationRate) {
            int a;
            int b;
            // The pair is drawn again until the indices differ, which takes a population of at
            // least two.
            do {
                a = random_.randomInt(0, size - 1);
                b = random_.randomInt(0, size - 1);
            } while (a == b);
            uniformCrossover(offspring_[a], offspring_[b], random_);
            evaluate(offspring_[a]);
            evaluate(offspring_[b]);
        }
    }
}

RunResult EvolutionRun::runGenerations() {
    RunResult result;
    result.parameters = parameters_;
    result.options = inputs_.options;
    result.seed = inputs_.seed;
    result.threads = 1;
    result.nodeCount = network_.nodeCount();
    result.edgeCount = network_.edgeCount();

    // The clock starts after the initial population was built, so that work is not timed, while
    // normalisation and the final figures are.
    const std::int64_t startTick = millisecondTicks();
    const auto live = static_cast<std::size_t>(std::max(parameters_.populationSize, 0));
    ProgressDisplay progress(parameters_.generationCount, observer_.progress, console_);
    double pearsonSum = 0.0;
    // The count is tested after the body, so at least one generation runs.
    do {
        std::fprintf(generationLines_, "there are %d generation.\n", result.generationsRun);
        selectParents();
        varyOffspring();
        pearsonSum += pearsonCorrelation(std::span<const Individual>(offspring_.data(), live));
        for (std::size_t i = 0; i < live; ++i) {
            archive_.updateArchive(offspring_[i], parameters_.archiveSize);
        }
        ++result.generationsRun;
        progress.update(result.generationsRun);
        // An observer that returns false ends the run by exception, so the caller gets no
        // RunResult; without a callback the run goes on.
        if (observer_.onGeneration && !observer_.onGeneration(result.generationsRun)) {
            throw RunCancelled{};
        }
    } while (result.generationsRun < parameters_.generationCount);
    progress.finish();
    result.pearsonAverage = pearsonSum / static_cast<double>(parameters_.generationCount);

    std::vector<Individual>& members = archive_.members();
    // Normalisation rewrites the members' objective values in place, so the raw pairs are copied
    // before it, in member order.
    std::vector<std::pair<double, double>> raw;
    raw.reserve(members.size());
    for (const Individual& member : members) {
        raw.emplace_back(member.firstObjectiveValue(), member.secondObjectiveValue());
    }
    normaliseArchive(members);
    std::fputs("\n normalized values:\n", console_);
    for (const Individual& member : members) {
        std::fprintf(console_, "%lf, %lf\n", member.firstObjectiveValue(),
                     member.secondObjectiveValue());
    }

    computeFinalFigures(result, members, raw, network_, inputs_.referenceData, inputs_.groundTruth,
                        console_);
    result.elapsedTicks = millisecondTicks() - startTick;
    return result;
}

RunResult runEvolution(const RunInputs& inputs, const RunObserver& observer) {
    EvolutionRun run(inputs, observer);
    run.createInitialPopulation();
    return run.runGenerations();
}

}  // namespace commpare
