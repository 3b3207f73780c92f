#include "search/variation.h"

#include <cassert>
#include <utility>
#include <vector>

#include "community/random.h"

namespace commpare {

int mutationCountFor(int nodeCount) {
    if (nodeCount < 20) {
        return nodeCount / 2;
    }
    if (nodeCount < 50) {
        return nodeCount / 3;
    }
    if (nodeCount < 100) {
        return nodeCount / 5;
    }
    if (nodeCount < 1000) {
        return nodeCount / 50;
    }
    if (nodeCount < 10000) {
        return nodeCount / 200;
    }
    return nodeCount / 1000;
}

void uniformCrossover(Individual& first, Individual& second, RandomSource& random) {
    const int geneCount = first.geneCount();
    assert(second.geneCount() >= geneCount);
    std::vector<int>& a = first.mutableGenes();
    std::vector<int>& b = second.mutableGenes();
    // Mask bit j is draw j. Nothing between two draws reads the generator or
    // the genes, so taking each bit just before its exchange gives the same
    // children and the same generator state as drawing the whole mask first,
    // without a mask buffer.
    for (int j = 0; j < geneCount; ++j) {
        if (random.rand() % 2 == 1) {
            std::swap(a[j], b[j]);
        }
    }
}

int randomNeighbourGene(const Network& network, int p, RandomSource& random, MessageSink messages) {
    const int degree = network.degree(p);
    int value = p;
    if (degree >= 1) {
        value = network.neighbour(p, random.randomInt(0, degree - 1));
    }
    if (value < 0 || value >= network.nodeCount()) {
        messages.put("Warning: err!\n");
        value = p;
    }
    return value;
}

void neighbourMutation(Individual& individual, const Network& network, int mutationCount,
                       RandomSource& random, MessageSink messages) {
    const int geneCount = individual.geneCount();
    assert(mutationCount <= 0 || (geneCount > 0 && geneCount <= network.nodeCount()));
    for (int t = 0; t < mutationCount; ++t) {
        const int p = drawBelow(random, geneCount);
        individual.setGene(p, randomNeighbourGene(network, p, random, messages));
    }
}

}  // namespace commpare
