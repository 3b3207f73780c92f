#include "search/guided_search.h"

#include <algorithm>
#include <cmath>

#include "search/coarsening.h"

namespace commpare {

namespace {

// Every entry names a node and every link is listed both ways.
bool listedBothWays(const Network& network) {
    const int n = network.nodeCount();
    for (const int w : network.neighbourList()) {
        if (w < 0 || w >= n) {
            return false;
        }
    }
    return network.symmetric();
}

}  // namespace

GuidedSearch::GuidedSearch(const Network& network, int mutationCount, GuidedSettings settings)
    : ownLinks_(listedBothWays(network) ? Network() : mutualLinks(network)),
      links_(listedBothWays(network) ? network : ownLinks_),
      mutationCount_(mutationCount),
      settings_(settings),
      slots_(1) {}

bool GuidedSearch::isStructured(int index, int populationSize) const {
    return index < static_cast<int>(settings_.structuredShare * populationSize);
}

PropagationPlan GuidedSearch::drawPlan(RandomSource& random) const {
    PropagationPlan plan;
    if (random.randomUnit() >= settings_.plainShare) {
        plan.resolution = settings_.minResolution +
                          random.randomUnit() * (settings_.maxResolution - settings_.minResolution);
    }
    const auto high = static_cast<std::uint32_t>(random.rand());
    const auto low = static_cast<std::uint32_t>(random.rand());
    plan.seed = (high << 15) | low;
    return plan;
}

int GuidedSearch::sweepCount(int structuredCount) const {
    return std::min(settings_.sweepMax,
                    static_cast<int>(settings_.sweepShare * structuredCount + 0.5));
}

int GuidedSearch::sweepMiddle(int count) const {
    if (count <= 1) {
        return 0;
    }
    const double low = std::log2(settings_.sweepLow);
    const double high = std::log2(settings_.sweepHigh);
    // The exponent low + (high - low) i / (count - 1) nearest 0.
    const double at = -low * (count - 1) / (high - low);
    return std::clamp(static_cast<int>(std::ceil(at - 0.5)), 0, count - 1);
}

double GuidedSearch::sweepResolution(int index, int count) const {
    if (count <= 1 || index == sweepMiddle(count)) {
        return 1.0;
    }
    const double low = std::log2(settings_.sweepLow);
    const double high = std::log2(settings_.sweepHigh);
    return std::exp2(low + (high - low) * index / (count - 1));
}

int GuidedSearch::coarseCount(int structuredCount) const {
    return std::max(0,
                    std::min(settings_.coarseSteps, structuredCount - sweepCount(structuredCount)));
}

int GuidedSearch::coarseGenes(const std::vector<int>& genes,
                              std::span<std::vector<int>* const> out) {
    decodeLabels(genes, workspace_.decoded.walkNodes, labels_);
    std::vector<std::vector<int>> coarser;
    coarsenPartition(links_, labels_, settings_.coarseRatio, static_cast<int>(out.size()), coarser);
    for (std::size_t i = 0; i < coarser.size(); ++i) {
        encodePartition(links_, coarser[i], *out[i], workspace_);
    }
    return static_cast<int>(coarser.size());
}

PropagationPlan GuidedSearch::drawPlan(RandomSource& random, int index, int structuredCount) const {
    const int sweep = sweepCount(structuredCount);
    if (index >= sweep) {
        PropagationPlan plan = drawPlan(random);
        plan.coarsen = index < sweep + coarseCount(structuredCount);
        return plan;
    }
    PropagationPlan plan;
    plan.optimise = true;
    plan.resolution = sweepResolution(index, sweep);
    const auto high = static_cast<std::uint32_t>(random.rand());
    const auto low = static_cast<std::uint32_t>(random.rand());
    plan.seed = (high << 15) | low;
    return plan;
}

void GuidedSearch::reserveSlots(int count) {
    if (static_cast<int>(slots_.size()) < count) {
        slots_.resize(static_cast<std::size_t>(count));
    }
}

void GuidedSearch::releaseSlots() {
    slots_ = std::vector<Slot>(1);
}

void GuidedSearch::structuredGenes(const PropagationPlan& plan, std::vector<int>& genes, int slot) {
    Slot& scratch = slots_[static_cast<std::size_t>(slot)];
    RandomSource random(plan.seed);
    if (plan.optimise) {
        resolutionPartition(links_, plan.resolution, settings_.sweepIterations, random,
                            scratch.labels, scratch.optimiser);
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

void GuidedSearch::mutate(Individual& individual, RandomSource& random,
                          std::span<const int> knownLabels) {
    const double u = random.randomUnit();
    if (u < settings_.mergeRate + settings_.splitRate && individual.geneCount() > 0) {
        if (knownLabels.empty()) {
            decodeLabels(individual.genes(), workspace_.decoded.walkNodes, labels_);
            knownLabels = labels_;
        }
        const bool changed =
            u < settings_.mergeRate
                ? mergeCommunity(individual, knownLabels, links_, random, scaleWorkspace_)
                : splitCommunity(individual, knownLabels, links_, random, scaleWorkspace_);
        if (changed) {
            return;
        }
    }
    communityMutation(individual, links_, mutationCount_, settings_.randomLinkRate,
                      settings_.moveAttempts, random, workspace_, knownLabels);
}

std::vector<int> GuidedSearch::labelsOf(const Individual& individual) {
    std::vector<int> labels;
    decodeLabels(individual.genes(), workspace_.decoded.walkNodes, labels);
    return labels;
}

void GuidedSearch::crossover(Individual& first, Individual& second, RandomSource& random) {
    communityCrossover(first, second, links_, random, workspace_);
}

}  // namespace commpare
