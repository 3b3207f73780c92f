#include "search/guided_search.h"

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
    labelPropagation(links_, plan.resolution, settings_.maxSweeps, random, scratch.labels,
                     scratch.propagation);
    encodePartition(links_, scratch.labels, genes, scratch.workspace);
}

Individual GuidedSearch::structuredIndividual(RandomSource& random) {
    Individual individual;
    structuredGenes(drawPlan(random), individual.mutableGenes(), 0);
    return individual;
}

void GuidedSearch::mutate(Individual& individual, RandomSource& random,
                          std::span<const int> knownLabels) {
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
