/*
 * Makes the candidate partitions of a genetic search, each held as one gene per node that links it
 * to a neighbour or itself. Initial members come in two stages: a plan with its own seed is drawn
 * in order, then carried out by the Leiden optimiser or label propagation in a numbered scratch
 * slot, and the resulting labels are encoded as spanning-tree genes. Coarser members are derived
 * afterwards from the optimiser's finished genes. Later changes go through mutation and crossover,
 * which use a separate set of slots, and ladder partitions are built from local memory. Slots must
 * be reserved before parallel calls, and two simultaneous calls must not share one.
 */
#include "search/guided_search.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "community/coarsening.h"

namespace commpare {

// links_ may refer to ownLinks_, so ownLinks_ has to stay declared before it. For a symmetric
// network it refers to the caller's object, which must then outlive this one. One slot of each
// kind exists from the start, so slot 0 works without reserving.
GuidedSearch::GuidedSearch(const Network& network, int mutationCount, GuidedSettings settings)
    : ownLinks_(network.symmetric() ? Network() : mutualLinks(network)),
      links_(network.symmetric() ? network : ownLinks_),
      mutationCount_(mutationCount),
      settings_(settings),
      mutationSlots_(1),
      slots_(1) {}

// With the default settings, 100 members and a small network, the share is 50 but the plans number
// 1 + 10 + 12 + 8 = 31, so indices 0 to 30 are structured.
bool GuidedSearch::isStructured(int index, int populationSize) const {
    const int share = static_cast<int>(settings_.structuredShare * populationSize);
    const int planned =
        1 + coarseCount(share) + fineCount(share) + std::max(settings_.propagationSeeds, 0);
    return index < std::min(share, planned);
}

// The plain variant keeps resolution 0 and uses one unit draw, the other uses two. Changing the
// number or order of draws changes everything later drawn from the same generator.
PropagationPlan GuidedSearch::drawPlan(RandomSource& random) const {
    PropagationPlan plan;
    if (random.randomUnit() >= settings_.plainShare) {
        plan.resolution = settings_.minResolution +
                          random.randomUnit() * (settings_.maxResolution - settings_.minResolution);
    }
    plan.seed = drawSeed(random);
    return plan;
}

// One place is set aside for the optimiser's member before halving: 12 structured members allow 11
// / 2 = 5 coarser ones.
int GuidedSearch::coarseCount(int structuredCount) const {
    return std::max(0, std::min(settings_.coarseSteps, (structuredCount - 1) / 2));
}

// The floor of 1 keeps the divisions by this value defined on a network without links.
long long GuidedSearch::workEntries() const {
    return std::max<long long>(1, static_cast<long long>(links_.neighbourList().size()));
}

int GuidedSearch::fineCount(int structuredCount) const {
    const long long entries = workEntries();
    // The minimum is taken in 64 bits, so the narrowing cannot overflow. At 3 million entries the
    // default budget affords 16 / 3 = 5 finer members.
    const auto affordable = static_cast<int>(
        std::min<long long>(settings_.fineWorkEntries / entries,
                            static_cast<long long>(settings_.fineResolutions.size())));
    return std::clamp((structuredCount - 1) / 2, 0, std::max(affordable, 0));
}

// Works in mutation slot 0, so it must not overlap another operator using that slot. Elements of
// out past the returned count are left untouched, and their members need the propagation plan
// drawn for them.
int GuidedSearch::coarseGenes(const std::vector<int>& genes,
                              std::span<std::vector<int>* const> out) {
    MutationSlot& scratch = mutationSlots_.front();
    decodeLabels(genes, scratch.workspace.decoded.walkNodes, scratch.labels);
    std::vector<std::vector<int>> coarser;
    coarsenPartition(links_, scratch.labels, settings_.coarseRatio, static_cast<int>(out.size()),
                     coarser);
    for (std::size_t i = 0; i < coarser.size(); ++i) {
        encodePartition(links_, coarser[i], *out[i], scratch.workspace);
    }
    return static_cast<int>(coarser.size());
}

// For 9 structured members on a small network with default settings, index 0 is the optimiser's, 1
// to 4 are coarser and 5 to 8 finer, index 5 taking fineResolutions[0].
PropagationPlan GuidedSearch::drawPlan(RandomSource& random, int index, int structuredCount) const {
    const int coarse = coarseCount(structuredCount);
    const int fine = fineCount(structuredCount);
    PropagationPlan plan;
    if (index == 0) {
        plan.leiden = true;
        plan.resolution = 1.0;
        plan.seed = drawSeed(random);
    } else if (index <= coarse) {
        plan = drawPlan(random);
        plan.coarsen = true;
    } else if (index <= coarse + fine) {
        plan.leiden = true;
        plan.resolution = settings_.fineResolutions[static_cast<std::size_t>(index - coarse - 1)];
        plan.seed = drawSeed(random);
    } else {
        plan = drawPlan(random);
    }
    return plan;
}

// Growing can move the slots in memory, so call this before any structuredGenes call is running.
void GuidedSearch::reserveSlots(int count) {
    if (static_cast<int>(slots_.size()) < count) {
        slots_.resize(static_cast<std::size_t>(count));
    }
}

void GuidedSearch::releaseSlots() {
    // Assigning a new vector gives the memory back, which shrinking the old one would not promise;
    // one slot remains for structuredIndividual.
    slots_ = std::vector<Slot>(1);
    sharedOptimiser_ = LeidenWorkspace();
}

// All draws come from the plan's seed, so neither the slot nor the order of calls affects them.
// The coarsen flag is not read here: such a plan simply runs as label propagation.
void GuidedSearch::structuredGenes(const PropagationPlan& plan, std::vector<int>& genes, int slot) {
    Slot& scratch = slots_[static_cast<std::size_t>(slot)];
    RandomSource random(plan.seed);
    if (plan.leiden) {
        // The exact comparison holds because drawPlan assigns the literal 1.0 to the first member.
        const int iterations = plan.iterations > 0
                                   ? plan.iterations
                                   : (plan.resolution == 1.0 ? settings_.optimiseIterations
                                                             : settings_.fineIterations);
        if (static_cast<long long>(links_.neighbourList().size()) >
            settings_.sharedOptimiserEntries) {
            // At this size the scratch memory goes as soon as the run ends:
            // held on, it would sit beside the label propagation runs that
            // follow (at a million nodes it is about 320 MB).
            const std::lock_guard<std::mutex> turn(sharedOptimiserMutex_);
            // The labels go to the slot's own vector, so only the optimiser's memory needs the
            // lock and the encoding below runs outside it.
            leidenPartition(links_, plan.resolution, iterations, random, scratch.labels,
                            sharedOptimiser_);
            sharedOptimiser_ = LeidenWorkspace();
        } else {
            leidenPartition(links_, plan.resolution, iterations, random, scratch.labels,
                            scratch.optimiser);
        }
    } else {
        labelPropagation(links_, plan.resolution, settings_.maxSweeps, random, scratch.labels,
                         scratch.propagation);
    }
    encodePartition(links_, scratch.labels, genes, scratch.workspace);
}

Individual GuidedSearch::structuredIndividual(RandomSource& random) {
    Individual individual;
    structuredGenes(drawPlan(random), individual.mutableGenes(), 0);
    return individual;
}

void GuidedSearch::reserveMutationSlots(int count) {
    if (static_cast<int>(mutationSlots_.size()) < count) {
        mutationSlots_.resize(static_cast<std::size_t>(count));
    }
}

void GuidedSearch::mutate(Individual& individual, RandomSource& random,
                          std::span<const int> knownLabels) {
    mutate(individual, random, knownLabels, 0);
}

void GuidedSearch::mutate(Individual& individual, RandomSource& random,
                          std::span<const int> knownLabels, int slot) {
    MutationSlot& scratch = mutationSlots_[static_cast<std::size_t>(slot)];
    const double u = random.randomUnit();
    // A single draw picks the operator: with the defaults, u below 0.15 merges, from 0.15 up to
    // 0.19 splits, and the rest moves nodes.
    if (u < settings_.mergeRate + settings_.splitRate && individual.geneCount() > 0) {
        if (knownLabels.empty()) {
            decodeLabels(individual.genes(), scratch.workspace.decoded.walkNodes, scratch.labels);
            // The span now views scratch.labels, which lies outside the workspace handed to
            // communityMutation. If merge or split reports no change, the same labels serve the
            // fallback, which relies on the genes being untouched.
            knownLabels = scratch.labels;
        }
        const bool changed =
            u < settings_.mergeRate
                ? mergeCommunity(individual, knownLabels, links_, random, scratch.scale)
                : splitCommunity(individual, knownLabels, links_, random, scratch.scale);
        if (changed) {
            return;
        }
    }
    communityMutation(individual, links_, mutationCount_, settings_.randomLinkRate,
                      settings_.moveAttempts, random, scratch.workspace, knownLabels);
}

void GuidedSearch::labelsOf(const Individual& individual, std::vector<int>& labels, int slot) {
    decodeLabels(individual.genes(),
                 mutationSlots_[static_cast<std::size_t>(slot)].workspace.decoded.walkNodes,
                 labels);
}

bool GuidedSearch::laddersWanted() const {
    return static_cast<long long>(links_.neighbourList().size()) <= settings_.ladderEntries;
}

// With the defaults, 10,000 entries give 10 further runs, and more than 100,000 give none.
int GuidedSearch::optimiserStarts() const {
    const long long entries = workEntries();
    return static_cast<int>(
        std::clamp<long long>(settings_.startWorkEntries / entries, 0, settings_.maxStarts));
}

// Unlike optimiserStarts, this never falls to zero: 40,000 entries give 2 repeats by default, and
// anything above 50,000 gives 1.
int GuidedSearch::pottsRepeats() const {
    const long long entries = workEntries();
    return static_cast<int>(
        std::clamp<long long>(settings_.pottsWorkEntries / entries, 1, settings_.maxPottsRepeats));
}

LadderSettings GuidedSearch::ladderLevels() const {
    LadderSettings levels = settings_.ladder;
    const long long entries = workEntries();
    // By default 100,000 entries give a budget of 20 communities; 1,000,000 give 2, which is
    // raised to 8 when the limit is lowered.
    const long long budget = settings_.ladderLevelEntries / entries;
    if (budget < levels.everyLevelUpTo) {
        levels.everyLevelUpTo = static_cast<int>(std::max<long long>(budget, 8));
        levels.levelRatio = 1.25;
    }
    return levels;
}

int GuidedSearch::pottsResolutionCount() const {
    return std::max(settings_.pottsResolutions, 0);
}

// The count must agree with the numbering in ladderPartitions. With 3 repeats and the defaults, a
// pair that rewards dense cores has 4 + 20 * 3 + 7 = 71 parts.
int GuidedSearch::ladderParts(ObjectiveId first, ObjectiveId second) const {
    const bool potts = rewardsDenseCores(first) || rewardsDenseCores(second);
    return 4 + (potts ? pottsResolutionCount() * pottsRepeats() +
                            static_cast<int>(settings_.coreResolutions.size())
                      : 0);
}

// Appends to out and changes no member, so simultaneous calls need only separate out vectors. The
// seed matters from part 4 on.
void GuidedSearch::ladderPartitions(int part, ObjectiveId first, ObjectiveId second,
                                    std::span<const int> optimiserLabels, std::uint32_t seed,
                                    std::vector<std::vector<int>>& out) const {
    if (part >= 4) {
        // The Potts ladder's parts, then the core resolutions'.
        const int pottsParts = pottsResolutionCount() * pottsRepeats();
        double gamma;
        QualityModel model = QualityModel::configuration;
        if (part >= 4 + pottsParts) {
            gamma = settings_.coreResolutions[static_cast<std::size_t>(part - 4 - pottsParts)];
        } else {
            const double n = links_.nodeCount();
            // Entries count each link twice, which matches n * (n - 1): 101 nodes with 1,010
            // entries have density 0.1, so the ladder starts at 0.025.
            const double density =
                n > 1 ? static_cast<double>(links_.neighbourList().size()) / (n * (n - 1)) : 1.0;
            // The floor keeps 1 / low finite when the network has no links.
            const double low = std::max(density / 4, 1e-6);
            const int count = pottsResolutionCount();
            const int steps = std::max(count - 1, 1);
            // Repeats of a resolution lie a whole ladder apart: with 20 resolutions, parts 4, 24
            // and 44 all have step 0. They differ only by seed, so the caller must pass different
            // ones.
            const int step = (part - 4) % std::max(count, 1);
            // Step 0 gives low and the last step gives 1, with equal ratios between; a single
            // resolution stays at low.
            gamma = low * std::pow(1.0 / low, static_cast<double>(step) / steps);
            model = QualityModel::constantPotts;
        }
        RandomSource random(seed);
        LeidenWorkspace workspace;
        leidenPartition(links_, gamma, settings_.pottsIterations, random, out.emplace_back(),
                        workspace, model);
        return;
    }
    if (part == 3) {
        cutOffLadder(links_, optimiserLabels, settings_.cutOffCount, out);
        return;
    }
    const double weight = part == 0 ? 1.0 : part == 1 ? 0.0 : 0.5;
    // Up to this size the joins start with each node as its own community, and optimiserLabels is
    // not read.
    if (links_.nodeCount() <= settings_.ladderSingletonNodes) {
        std::vector<int> alone(static_cast<std::size_t>(links_.nodeCount()));
        std::iota(alone.begin(), alone.end(), 0);
        mergeLadder(links_, alone, first, second, weight, ladderLevels(), out);
    } else {
        mergeLadder(links_, optimiserLabels, first, second, weight, ladderLevels(), out);
    }
}

// Borrows the workspace that mutate, labelsOf and crossover use for the same slot, so these calls
// must not overlap within a slot.
void GuidedSearch::encode(std::span<const int> labels, std::vector<int>& genes, int slot) {
    encodePartition(links_, labels, genes,
                    mutationSlots_[static_cast<std::size_t>(slot)].workspace);
}

void GuidedSearch::crossover(Individual& first, Individual& second, RandomSource& random,
                             int slot) {
    communityCrossover(first, second, links_, random,
                       mutationSlots_[static_cast<std::size_t>(slot)].workspace);
}

}  // namespace commpare
