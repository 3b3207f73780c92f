#include "search/evolution_run.h"

#include <algorithm>
#include <chrono>

#include "archive/front_progress.h"
#include "archive/front_statistics.h"
#include "objectives/objective_table.h"
#include "search/final_figures.h"
#include "search/variation.h"

namespace commpare {

std::int64_t millisecondTicks() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Every neighbour entry names a node: no gene draw prints "Warning: err!\n".
bool neighboursInRange(const Network& network) {
    const int n = network.nodeCount();
    return std::all_of(network.neighbourList().begin(), network.neighbourList().end(),
                       [n](int w) { return w >= 0 && w < n; });
}

// No node is its own neighbour, no neighbour list names a node twice and no
// weight stands for more than one link. Then no community holds more inside
// edges than node pairs.
bool withoutLoopsOrRepeats(const Network& network) {
    if (network.weighted() && std::any_of(network.weightList().begin(), network.weightList().end(),
                                          [](double w) { return w != 1.0; })) {
        return false;
    }
    std::vector<int> seenFrom(static_cast<std::size_t>(network.nodeCount()), -1);
    for (int v = 0; v < network.nodeCount(); ++v) {
        for (const int w : network.neighbours(v)) {
            if (w == v || seenFrom[w] == v) {
                return false;
            }
            seenFrom[w] = v;
        }
    }
    return true;
}

// No evaluation can print: both ids name objectives, and an objective with
// messages of its own (description length) meets no overfull community.
// (Its "Out of Memory" needs the ln(x!) table to be refused memory; the run's
// table has no bound of its own.)
bool evaluationsSilent(const SearchSettings& settings, const Network& network) {
    const ObjectiveId ids[] = {settings.firstObjective, settings.secondObjective};
    bool speaks = false;
    for (const ObjectiveId id : ids) {
        const ObjectiveEntry* entry = findObjective(id);
        if (entry == nullptr) {
            return false;
        }
        speaks = speaks || entry->speaksOnRepeats;
    }
    return !speaks || withoutLoopsOrRepeats(network);
}

}  // namespace

EvolutionRun::EvolutionRun(const RunInputs& inputs, const RunObserver& observer,
                           EvaluationSchedule schedule)
    : inputs_(inputs),
      settings_(inputs.settings),
      network_(inputs.network),
      observer_(observer),
      sink_(nullptr, &messages_),
      mutationCount_(mutationCountFor(inputs.network.nodeCount())),
      random_(inputs.settings.seed),
      batchEvaluator_(resolveThreadCount(inputs.settings.threads), inputs.settings.firstObjective,
                      inputs.settings.secondObjective, inputs.network),
      batched_(schedule == EvaluationSchedule::automatic && neighboursInRange(inputs.network)),
      scoreOnce_(batched_ && evaluationsSilent(inputs.settings, inputs.network)),
      archive_(sink_) {
    evaluator_.captureMessages(&messages_);
    if (inputs.settings.search == SearchKind::Guided) {
        guided_ = std::make_unique<GuidedSearch>(network_, mutationCount_);
        batchEvaluator_.keepPartitionKeys(true);
        archive_.spreadAcrossScales(true);
    }
}

void EvolutionRun::flushMessages() {
    if (!messages_.empty()) {
        if (observer_.onMessage) {
            observer_.onMessage(messages_);
        }
        messages_.clear();
    }
}

void EvolutionRun::evaluate(Individual& individual) {
    evaluator_.evaluateObjectives(settings_.firstObjective, settings_.secondObjective, individual,
                                  network_);
}

void EvolutionRun::evaluateOffspring(std::size_t count) {
    batchEvaluator_.evaluate(std::span<Individual>(offspring_.data(), count));
    for (std::size_t i = 0; i < count; ++i) {
        messages_ += batchEvaluator_.messages(i);
    }
}

void EvolutionRun::randomGenes(Individual& individual) {
    std::vector<int>& genes = individual.mutableGenes();
    genes.clear();
    for (int i = 0; i < network_.nodeCount(); ++i) {
        genes.push_back(randomNeighbourGene(network_, i, random_, sink_));
    }
}

Individual EvolutionRun::randomIndividual() {
    Individual individual;
    randomGenes(individual);
    return individual;
}

// The design's operators; the guided search's children draw from generators
// of their own (selectParents, varyGuidedOffspring).
void EvolutionRun::mutate(Individual& individual) {
    neighbourMutation(individual, network_, mutationCount_, random_, sink_);
}

void EvolutionRun::cross(Individual& first, Individual& second) {
    uniformCrossover(first, second, random_);
}

// The guided search builds the first part of the population by label
// propagation; every other member is random-neighbour genes. The plans of the
// propagation runs are drawn first, in population order, and the runs are
// spread over the run's threads; their members come first and print nothing.
// When no gene draw can print, all other genomes are drawn next (the draws do
// not depend on the archive) and everything is scored together; each
// candidate's messages are printed just before its offer, where scoring it
// alone would print them.
void EvolutionRun::createInitialPopulation() {
    const int size = std::max(settings_.populationSize, 0);
    const auto count = static_cast<std::size_t>(size);
    offspring_.assign(count, Individual{});
    int structured = 0;
    if (guided_) {
        while (structured < size && guided_->isStructured(structured, size)) {
            ++structured;
        }
        std::vector<PropagationPlan> plans;
        plans.reserve(static_cast<std::size_t>(structured));
        for (int i = 0; i < structured; ++i) {
            plans.push_back(guided_->drawPlan(random_, i, structured));
        }
        guided_->reserveSlots(batchEvaluator_.threadCount());
        // The sweep's and label propagation's members first; then the
        // coarser partitions of the sweep's middle member, and label
        // propagation for those that got none.
        std::vector<std::size_t> built;
        std::vector<std::vector<int>*> coarse;
        for (std::size_t i = 0; i < plans.size(); ++i) {
            if (plans[i].coarsen) {
                coarse.push_back(&offspring_[i].mutableGenes());
            } else {
                built.push_back(i);
            }
        }
        auto build = [&](const std::vector<std::size_t>& which) {
            batchEvaluator_.run(which.size(), [&](int thread, std::size_t k) {
                const std::size_t i = which[k];
                PropagationPlan plan = plans[i];
                plan.coarsen = false;
                guided_->structuredGenes(plan, offspring_[i].mutableGenes(), thread);
            });
        };
        build(built);
        if (!coarse.empty()) {
            const int made = guided_->coarseGenes(offspring_[0].genes(), coarse);
            std::vector<std::size_t> rest;
            for (std::size_t i = 0, k = 0; i < plans.size(); ++i) {
                if (plans[i].coarsen && static_cast<int>(k++) >= made) {
                    rest.push_back(i);
                }
            }
            build(rest);
        }
        guided_->releaseSlots();
    }
    if (!batched_) {
        for (std::size_t i = 0; i < count; ++i) {
            if (static_cast<int>(i) >= structured) {
                randomGenes(offspring_[i]);
            }
            evaluate(offspring_[i]);
            offer(i, false);
        }
        if (guided_) {
            offerLadders();
        }
        return;
    }
    for (std::size_t i = static_cast<std::size_t>(structured); i < count; ++i) {
        randomGenes(offspring_[i]);
    }
    batchEvaluator_.evaluate(offspring_);
    for (std::size_t i = 0; i < count; ++i) {
        messages_ += batchEvaluator_.messages(i);
        offer(i, true);
    }
    if (guided_) {
        offerLadders();
    }
}

void EvolutionRun::offer(std::size_t i, bool keyReady) {
    if (!guided_) {
        archive_.updateArchive(offspring_[i], settings_.archiveSize);
        return;
    }
    if (keyReady) {
        const std::uint64_t key = batchEvaluator_.partitionKey(i);
        offerCandidate(offspring_[i], &key, batchEvaluator_.communityCount(i));
    } else {
        offerCandidate(offspring_[i], nullptr, 0);
    }
}

void EvolutionRun::offerCandidate(const Individual& candidate, const std::uint64_t* knownKey,
                                  int communities) {
    bool decoded = false;
    std::uint64_t key;
    if (knownKey != nullptr) {
        key = *knownKey;
    } else {
        decodeGenes(candidate.genes(), candidateDecoding_);
        key = partitionKey(candidateDecoding_);
        communities = candidateDecoding_.communityCount();
        decoded = true;
    }
    for (int j = 0; j < archive_.size(); ++j) {
        if (archive_.memberKey(j) != key) {
            continue;
        }
        if (!decoded) {
            decodeGenes(candidate.genes(), candidateDecoding_);
            decoded = true;
        }
        decodeGenes(archive_.members()[static_cast<std::size_t>(j)].genes(), memberDecoding_);
        if (memberDecoding_.labels == candidateDecoding_.labels) {
            return;
        }
    }
    archive_.updateArchive(candidate, settings_.archiveSize, key, communities);
}

void EvolutionRun::offerLadders() {
    if (offspring_.empty() || !guided_->laddersWanted()) {
        return;
    }
    std::vector<int> start;
    guided_->labelsOf(offspring_[0], start, 0);
    const int parts = guided_->ladderParts(settings_.firstObjective, settings_.secondObjective);
    std::vector<std::uint32_t> seeds(static_cast<std::size_t>(parts));
    for (std::uint32_t& seed : seeds) {
        seed = drawSeed(random_);
    }
    std::vector<std::vector<std::vector<int>>> made(static_cast<std::size_t>(parts));
    batchEvaluator_.run(static_cast<std::size_t>(parts), [&](int, std::size_t part) {
        guided_->ladderPartitions(static_cast<int>(part), settings_.firstObjective,
                                  settings_.secondObjective, start, seeds[part], made[part]);
    });
    std::vector<const std::vector<int>*> partitions;
    for (const auto& part : made) {
        for (const auto& labels : part) {
            partitions.push_back(&labels);
        }
    }
    const int starts = guided_->optimiserStarts();
    std::vector<Individual> ladder(static_cast<std::size_t>(starts) + partitions.size());
    std::vector<PropagationPlan> plans(static_cast<std::size_t>(starts));
    for (PropagationPlan& plan : plans) {
        plan.leiden = true;
        plan.resolution = 1.0;
        plan.iterations = guided_->settings().startIterations;
        plan.seed = drawSeed(random_);
    }
    guided_->reserveSlots(batchEvaluator_.threadCount());
    batchEvaluator_.run(plans.size(), [&](int thread, std::size_t k) {
        guided_->structuredGenes(plans[k], ladder[k].mutableGenes(), thread);
    });
    guided_->releaseSlots();
    guided_->reserveMutationSlots(batchEvaluator_.threadCount());
    batchEvaluator_.run(partitions.size(), [&](int thread, std::size_t k) {
        guided_->encode(*partitions[k], ladder[plans.size() + k].mutableGenes(), thread);
    });
    made.clear();
    if (!batched_) {
        for (auto& candidate : ladder) {
            evaluate(candidate);
            offerCandidate(candidate, nullptr, 0);
        }
        return;
    }
    batchEvaluator_.evaluate(ladder);
    for (std::size_t k = 0; k < ladder.size(); ++k) {
        messages_ += batchEvaluator_.messages(k);
        const std::uint64_t key = batchEvaluator_.partitionKey(k);
        offerCandidate(ladder[k], &key, batchEvaluator_.communityCount(k));
    }
}

// Region-based selection: a random non-empty grid cell, then a random member of
// it; every copy is mutated once and evaluated (when batched, all together
// after the last selection, or after the variation passes when each
// offspring is scored once). The offspring vector keeps its Individuals from
// generation to generation so that their gene buffers are reused; only the
// first populationSize entries are live.
void EvolutionRun::selectParents() {
    constexpr int axis = ParetoArchive::kCellsPerAxis;
    const auto count = static_cast<std::size_t>(std::max(settings_.populationSize, 0));
    if (offspring_.size() < count) {
        offspring_.resize(count);
    }
    if (guided_) {
        parentLabels_.assign(count, nullptr);
        childSeeds_.assign(count, 0);
        labelsToKeep_.clear();
    }
    for (std::size_t i = 0; i < count; ++i) {
        int cell;
        do {
            const int r1 = random_.rand();
            const int r2 = random_.rand();
            cell = axis * (r1 % axis) + (r2 % axis);
        } while (archive_.cell(cell).size() == 0);
        const int member = random_.rand() % archive_.cell(cell).size();
        const int position = archive_.cell(cell).position(member);
        offspring_[i] = archive_.members()[static_cast<std::size_t>(position)];
        if (guided_) {
            // A member is decoded the first time it is chosen; its labels are
            // kept beside it for every later choice, while the kept labels
            // stay within keptLabelEntries. Beyond that (a large network) the
            // mutation decodes it at every choice: at a million nodes,
            // population 20, keeping every chosen member's labels raised the
            // peak by 48 MB.
            const std::vector<int>* known = archive_.memberLabels(position);
            if (known == nullptr) {
                const auto n = static_cast<long long>(network_.nodeCount());
                if ((archive_.keptLabelCount() + 1) * n <= settings_.keptLabelEntries) {
                    std::vector<int>& kept = archive_.keepMemberLabels(position, {});
                    labelsToKeep_.emplace_back(position, &kept);
                    known = &kept;
                }
            }
            parentLabels_[i] = known;
            childSeeds_[i] = drawSeed(random_);
        } else {
            mutate(offspring_[i]);
            if (!batched_) {
                evaluate(offspring_[i]);
            }
        }
    }
    if (guided_) {
        // Each child is mutated with a generator of its own, seeded in
        // population order, so that the children are the same whichever
        // thread mutates them.
        auto mutateChild = [&](int slot, std::size_t i) {
            RandomSource random(childSeeds_[i]);
            const std::vector<int>* known = parentLabels_[i];
            guided_->mutate(
                offspring_[i], random,
                known != nullptr ? std::span<const int>(*known) : std::span<const int>(), slot);
        };
        // Members chosen for the first time are decoded first.
        auto keepLabels = [&](int slot, std::size_t k) {
            const auto [position, kept] = labelsToKeep_[k];
            guided_->labelsOf(archive_.members()[static_cast<std::size_t>(position)], *kept, slot);
        };
        if (batched_) {
            guided_->reserveMutationSlots(batchEvaluator_.threadCount());
            batchEvaluator_.run(labelsToKeep_.size(), keepLabels);
            batchEvaluator_.run(count, mutateChild);
        } else {
            for (std::size_t k = 0; k < labelsToKeep_.size(); ++k) {
                keepLabels(0, k);
            }
            for (std::size_t i = 0; i < count; ++i) {
                mutateChild(0, i);
                evaluate(offspring_[i]);
            }
        }
    }
    if (batched_ && !scoreOnce_) {
        evaluateOffspring(count);
    }
}

// One variation pass's draws: a unit, then the offspring to mutate or the
// two to cross. Returns false when the pass does neither.
bool EvolutionRun::drawPass(VariationPass& pass) {
    const int size = settings_.populationSize;
    const double u = random_.randomUnit();
    if (u < settings_.mutationRate) {
        pass = VariationPass{random_.randomInt(0, size - 1), -1, 0, 0};
        return true;
    }
    if (u < settings_.crossoverRate + settings_.mutationRate) {
        int a;
        int b;
        do {
            a = random_.randomInt(0, size - 1);
            b = random_.randomInt(0, size - 1);
        } while (a == b);
        pass = VariationPass{a, b, 0, 0};
        return true;
    }
    return false;
}

void EvolutionRun::evaluatePass(const VariationPass& pass) {
    evaluate(offspring_[pass.first]);
    if (pass.second >= 0) {
        evaluate(offspring_[pass.second]);
    }
}

void EvolutionRun::varyOffspring() {
    if (guided_) {
        varyGuidedOffspring();
        return;
    }
    for (int i = 0; i < settings_.populationSize; i += 2) {
        VariationPass pass;
        if (!drawPass(pass)) {
            continue;
        }
        if (pass.second < 0) {
            mutate(offspring_[pass.first]);
        } else {
            cross(offspring_[pass.first], offspring_[pass.second]);
        }
        if (!scoreOnce_) {
            evaluatePass(pass);
        }
    }
}

// The guided search's passes draw as the design's do, and each pass that
// changes something draws a seed for a generator of its own. A pass waits
// only for the earlier passes that touched its offspring: passes are grouped
// into waves, each pass one wave after the latest of its offspring's, and
// the passes of a wave run at the same time. The offspring are then the
// same whichever threads run them.
void EvolutionRun::varyGuidedOffspring() {
    const int size = settings_.populationSize;
    passes_.clear();
    for (int i = 0; i < size; i += 2) {
        VariationPass pass;
        if (drawPass(pass)) {
            pass.seed = drawSeed(random_);
            passes_.push_back(pass);
        }
    }
    auto run = [&](int slot, const VariationPass& pass) {
        RandomSource random(pass.seed);
        if (pass.second < 0) {
            guided_->mutate(offspring_[pass.first], random, {}, slot);
        } else {
            guided_->crossover(offspring_[pass.first], offspring_[pass.second], random, slot);
        }
    };
    if (!scoreOnce_) {
        for (const VariationPass& pass : passes_) {
            run(0, pass);
            evaluatePass(pass);
        }
        return;
    }
    lastWave_.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
    int waves = 0;
    for (VariationPass& pass : passes_) {
        int& first = lastWave_[pass.first];
        pass.wave = pass.second < 0 ? first + 1 : std::max(first, lastWave_[pass.second]) + 1;
        first = pass.wave;
        if (pass.second >= 0) {
            lastWave_[pass.second] = pass.wave;
        }
        waves = std::max(waves, pass.wave);
    }
    guided_->reserveMutationSlots(batchEvaluator_.threadCount());
    std::vector<std::size_t>& wave = waveMembers_;
    for (int w = 1; w <= waves; ++w) {
        wave.clear();
        for (std::size_t i = 0; i < passes_.size(); ++i) {
            if (passes_[i].wave == w) {
                wave.push_back(i);
            }
        }
        batchEvaluator_.run(wave.size(),
                            [&](int slot, std::size_t k) { run(slot, passes_[wave[k]]); });
    }
}

RunResult EvolutionRun::runGenerations() {
    RunResult result;
    result.seed = settings_.seed;
    result.threads = batchEvaluator_.threadCount();
    result.nodeCount = network_.nodeCount();
    result.edgeCount = network_.edgeCount();
    result.weighted = network_.weighted();
    result.totalWeight = result.weighted ? network_.totalWeight() : 0.0;

    const std::int64_t startTick = millisecondTicks();
    const auto live = static_cast<std::size_t>(std::max(settings_.populationSize, 0));
    double pearsonSum = 0.0;
    const int convergeAfter = settings_.convergeAfter;
    FrontSnapshot front;
    int quiet = 0;
    do {
        if (convergeAfter > 0) {
            front.take(archive_.members());
        }
        flushMessages();
        if (observer_.onGenerationStart) {
            observer_.onGenerationStart(result.generationsRun);
        }
        selectParents();
        varyOffspring();
        if (scoreOnce_) {
            evaluateOffspring(live);
        }
        pearsonSum += pearsonCorrelation(std::span<const Individual>(offspring_.data(), live));
        // Keys from the scoring batch hold when it came after every change.
        bool keysReady = scoreOnce_;
        if (guided_ && batched_ && !keysReady) {
            batchEvaluator_.computeKeys(std::span<const Individual>(offspring_.data(), live));
            keysReady = true;
        }
        for (std::size_t i = 0; i < live; ++i) {
            offer(i, keysReady);
        }
        ++result.generationsRun;
        if (convergeAfter > 0) {
            // Members that were there at the start lie on the front taken.
            const bool extended = std::any_of(
                archive_.members().begin(), archive_.members().end(), [&](const Individual& m) {
                    return front.extendedBy(m.firstObjectiveValue(), m.secondObjectiveValue());
                });
            quiet = extended ? 0 : quiet + 1;
        }
        flushMessages();
        if (observer_.onGeneration && !observer_.onGeneration(result.generationsRun)) {
            throw RunCancelled{};
        }
    } while (result.generationsRun < settings_.generationCount &&
             !(convergeAfter > 0 && quiet >= convergeAfter));
    flushMessages();
    if (observer_.onGenerationsFinished) {
        observer_.onGenerationsFinished();
    }
    if (convergeAfter > 0) {
        result.convergence = Convergence{quiet >= convergeAfter, quiet};
        result.pearsonAverage = pearsonSum / static_cast<double>(result.generationsRun);
    } else {
        result.pearsonAverage = pearsonSum / static_cast<double>(settings_.generationCount);
    }

    // The final figures decode every member and keep its labels, where a
    // run's memory peaks: what only the generations used goes first.
    offspring_ = std::vector<Individual>();
    archive_.dropMemberLabels();
    guided_.reset();
    candidateDecoding_ = DecodedPartition();
    memberDecoding_ = DecodedPartition();
    batchEvaluator_.releaseScratch();

    std::vector<Individual>& members = archive_.members();
    std::vector<std::pair<double, double>> raw;
    raw.reserve(members.size());
    for (const Individual& member : members) {
        raw.emplace_back(member.firstObjectiveValue(), member.secondObjectiveValue());
    }
    normaliseArchive(members);
    if (observer_.onNormalisedValues) {
        std::vector<std::pair<double, double>> normalised;
        normalised.reserve(members.size());
        for (const Individual& member : members) {
            normalised.emplace_back(member.firstObjectiveValue(), member.secondObjectiveValue());
        }
        observer_.onNormalisedValues(normalised);
    }

    computeFinalFigures(result, members, raw, network_, inputs_.referenceData, inputs_.groundTruth,
                        settings_, sink_, &batchEvaluator_);
    flushMessages();
    result.elapsedTicks = millisecondTicks() - startTick;
    return result;
}

RunResult runEvolution(const RunInputs& inputs, const RunObserver& observer) {
    EvolutionRun run(inputs, observer);
    run.createInitialPopulation();
    return run.runGenerations();
}

}  // namespace commpare
