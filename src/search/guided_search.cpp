#include "search/guided_search.h"

namespace commpare {

GuidedSearch::GuidedSearch(const Network& network, int mutationCount, GuidedSettings settings)
    : links_(mutualLinks(network)), mutationCount_(mutationCount), settings_(settings) {}

bool GuidedSearch::isStructured(int index, int populationSize) const {
    return index < static_cast<int>(settings_.structuredShare * populationSize);
}

Individual GuidedSearch::structuredIndividual(RandomSource& random) {
    double resolution = 0.0;
    if (random.randomUnit() >= settings_.plainShare) {
        resolution = settings_.minResolution +
                     random.randomUnit() * (settings_.maxResolution - settings_.minResolution);
    }
    labelPropagation(links_, resolution, settings_.maxSweeps, random, labels_, propagation_);
    Individual individual;
    encodePartition(links_, labels_, individual.mutableGenes(), workspace_);
    return individual;
}

void GuidedSearch::mutate(Individual& individual, RandomSource& random) {
    communityMutation(individual, links_, mutationCount_, settings_.randomLinkRate,
                      settings_.moveAttempts, random, workspace_);
}

void GuidedSearch::crossover(Individual& first, Individual& second, RandomSource& random) {
    communityCrossover(first, second, links_, random, workspace_);
}

}  // namespace commpare
