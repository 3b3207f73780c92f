#pragma once

#include <vector>

#include "model/individual.h"
#include "model/network.h"
#include "search/guided_operators.h"
#include "search/label_propagation.h"
#include "search/random.h"

namespace commpare {

// How the guided search makes candidates.
struct GuidedSettings {
    // Share of the initial population built by label propagation; the rest
    // are random-neighbour genes, for diversity.
    double structuredShare = 0.5;
    // Of the structured members, the share propagated by plain majority; the
    // others use a resolution drawn evenly from [minResolution,
    // maxResolution].
    double plainShare = 0.25;
    double minResolution = 0.5;
    double maxResolution = 2.0;
    int maxSweeps = 30;
    // Rate at which a mutated position takes a random neighbour instead of
    // its neighbours' majority community.
    double randomLinkRate = 0.2;
    // Positions tried per community move until one node moves.
    int moveAttempts = 4;
};

// The candidate makers of the guided search over one network: structured
// initial members, community-aware mutation and community-preserving
// crossover. Draws only from the generator it is given, in a fixed order, so
// a seed fixes everything. Owns its scratch memory and a copy of the links.
class GuidedSearch {
  public:
    GuidedSearch(const Network& network, int mutationCount, GuidedSettings settings = {});

    // Whether initial member `index` (of populationSize) is built by label
    // propagation; the run builds the others as random-neighbour genes.
    bool isStructured(int index, int populationSize) const;
    // Genes of one label propagation run: a drawn variant (plain or with a
    // drawn resolution), node order and tie breaks.
    Individual structuredIndividual(RandomSource& random);

    void mutate(Individual& individual, RandomSource& random);
    void crossover(Individual& first, Individual& second, RandomSource& random);

    const GuidedSettings& settings() const { return settings_; }

  private:
    // The network's links listed both ways: every tree and move uses these.
    Network links_;
    int mutationCount_;
    GuidedSettings settings_;
    GuidedWorkspace workspace_;
    LabelPropagationWorkspace propagation_;
    std::vector<int> labels_;
};

}  // namespace commpare
