#include "driver/evolution_run.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "archive/front_statistics.h"
#include "driver/progress.h"
#include "driver/variation.h"
#include "model/network_reader.h"
#include "report/results_report.h"

namespace commpare {

std::int64_t millisecondTicks() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

EvolutionRun::EvolutionRun(const RunParameters& parameters, std::uint32_t seed, std::FILE* console)
    : parameters_(parameters),
      console_(console),
      seed_(seed),
      resultFileName_(commpare::resultFileName(parameters.networkFile, parameters.firstObjective,
                                               parameters.secondObjective)),
      evaluator_(console),
      archive_(console) {
    network_ = readNetwork(parameters_.networkFile);
    printNetworkListing(network_, console_, consoleWantsGbk());
    nodeCount_ = network_.nodeCount();
    mutationCount_ = mutationCountFor(nodeCount_);

    // Opened for reading and update, as the tool always has: a reference file
    // that exists but cannot be written is refused like a missing one.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> reference(
        std::fopen(parameters_.referenceFile.c_str(), "r+"), &std::fclose);
    if (!reference) {
        throw FatalStop{"Warning: Can not open file1!\n"};
    }
    referenceData_ = readReferenceFile(reference.get());
    reference.reset();

    random_.seedRandom(seed_);
}

void EvolutionRun::evaluate(Individual& individual) {
    evaluator_.evaluateObjectives(parameters_.firstObjective, parameters_.secondObjective,
                                  individual, network_);
}

Individual EvolutionRun::randomIndividual() {
    Individual individual;
    for (int i = 0; i < nodeCount_; ++i) {
        const int degree = network_.degree(i);
        int value = i;
        if (degree > 0) {
            value = network_.neighbour(i, random_.randomInt(0, degree - 1));
        }
        if (value < 0 || value >= nodeCount_) {
            std::fputs("Warning: err!\n", console_);
            value = i;  // keeps decoding inside the node range
        }
        individual.appendGene(value);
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
    const auto count = static_cast<std::size_t>(std::max(parameters_.populationSize, 0));
    if (offspring_.size() < count) {
        offspring_.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        int cell;
        do {
            const int r1 = random_.rand();
            const int r2 = random_.rand();
            cell = 10 * (r1 % 10) + (r2 % 10);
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
        const double u = random_.randomUnit();
        if (u < parameters_.mutationRate) {
            const int k = random_.randomInt(0, size - 1);
            neighbourMutation(offspring_[k], network_, mutationCount_, random_, console_);
            evaluate(offspring_[k]);
        } else if (u < parameters_.crossoverRate + parameters_.mutationRate) {
            int a;
            int b;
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

void EvolutionRun::runGenerations() {
    pearsonSum_ = 0.0;
    generationsRun_ = 0;
    startTick_ = endTick_ = elapsedTicks_ = 0;
    maxDistanceSolutions_.reset();
    maxQSolutions_.reset();

    startTick_ = millisecondTicks();
    const auto live = static_cast<std::size_t>(std::max(parameters_.populationSize, 0));
    ProgressDisplay progress(parameters_.generationCount, progressStream_, console_);
    do {
        std::fprintf(console_, "there are %d generation.\n", generationsRun_);
        selectParents();
        varyOffspring();
        pearsonSum_ += pearsonCorrelation(std::span<const Individual>(offspring_.data(), live));
        for (std::size_t i = 0; i < live; ++i) {
            archive_.updateArchive(offspring_[i], parameters_.archiveSize);
        }
        ++generationsRun_;
        progress.update(generationsRun_);
    } while (generationsRun_ < parameters_.generationCount);
    progress.finish();
    pearsonSum_ /= static_cast<double>(parameters_.generationCount);

    std::vector<Individual>& members = archive_.members();
    rawObjectiveValues_.clear();
    for (const Individual& member : members) {
        rawObjectiveValues_.emplace_back(member.firstObjectiveValue(),
                                         member.secondObjectiveValue());
    }
    normaliseArchive(members);
    std::fputs("\n normalized values:\n", console_);
    for (const Individual& member : members) {
        std::fprintf(console_, "%lf, %lf\n", member.firstObjectiveValue(),
                     member.secondObjectiveValue());
    }

    SolutionSelector selector(members, network_);
    if (parameters_.selectionType == 1) {
        maxQSolutions_ = selector.selectMaxQ(console_);
    } else if (parameters_.selectionType == 2) {
        maxDistanceSolutions_ = selector.selectMaxDistance(referenceData_);
    }

    endTick_ = millisecondTicks();
    elapsedTicks_ = endTick_ - startTick_;

    ReportInput input;
    input.exitType = parameters_.exitType;
    input.populationSize = parameters_.populationSize;
    input.generationCount = parameters_.generationCount;
    input.crossoverRate = parameters_.crossoverRate;
    input.mutationRate = parameters_.mutationRate;
    input.measureType = parameters_.measureType;
    input.selectionType = parameters_.selectionType;
    input.network = &network_;
    input.archive = &members;
    input.generationsRun = generationsRun_;
    input.elapsedTicks = elapsedTicks_;
    input.pearsonAverage = pearsonSum_;
    input.maxDistanceSolutions = maxDistanceSolutions_ ? &*maxDistanceSolutions_ : nullptr;
    reportValues_ = writeReport(resultFileName_, input, console_);
    if (!reportValues_) {
        throw FatalStop{"Warning: Can not open the file!\n"};
    }
}

}  // namespace commpare
