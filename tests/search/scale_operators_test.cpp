#include "search/scale_operators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "model/decoded_partition.h"
#include "search/guided_operators.h"
#include "search/label_propagation.h"
#include "search/leiden.h"
#include "support/grouped_network.h"

namespace commpare {
namespace {

// A planted network of `groups` groups of 12 nodes, weighted when asked.
Network plantedNetwork(int groups, bool weighted, RandomSource& random) {
    return testing_support::groupedNetwork(12 * groups, 12, 40, 30, weighted, random);
}

// Genes of a partition at a drawn resolution, with its labels.
struct Start {
    Individual individual;
    std::vector<int> labels;
};

Start startFrom(const Network& network, RandomSource& random) {
    Start start;
    LeidenWorkspace leiden;
    std::vector<int> labels;
    resolutionPartition(network, 0.5 + random.randomUnit() * 4.0, 2, random, labels, leiden);
    GuidedWorkspace workspace;
    encodePartition(network, labels, start.individual.mutableGenes(), workspace);
    start.labels = decodeGenes(start.individual.genes()).labels;
    return start;
}

void expectGenesAreLinks(const Network& network, const Individual& individual) {
    for (int v = 0; v < network.nodeCount(); ++v) {
        const auto list = network.neighbours(v);
        const int gene = individual.gene(v);
        ASSERT_TRUE(gene == v || std::find(list.begin(), list.end(), gene) != list.end())
            << "node " << v << " links to " << gene;
    }
}

// The link weight between each pair of labels.
std::map<std::pair<int, int>, double> linkWeights(const Network& network,
                                                  const std::vector<int>& labels) {
    std::map<std::pair<int, int>, double> weights;
    for (int v = 0; v < network.nodeCount(); ++v) {
        for (std::size_t j = 0; j < network.neighbours(v).size(); ++j) {
            const int w = network.neighbours(v)[j];
            weights[{labels[v], labels[w]}] += network.weighted() ? network.weights(v)[j] : 1.0;
        }
    }
    return weights;
}

TEST(MergeCommunity, JoinsACommunityToItsMostLinkedNeighbourAndNothingElse) {
    RandomSource random(8);
    ScaleWorkspace workspace;
    int merges = 0;
    for (int t = 0; t < 60; ++t) {
        const Network network = plantedNetwork(2 + t % 4, t % 2 == 1, random);
        Start start = startFrom(network, random);
        const std::vector<int> before = start.labels;
        const std::vector<int> genesBefore = start.individual.genes();
        if (!mergeCommunity(start.individual, before, network, random, workspace)) {
            EXPECT_EQ(start.individual.genes(), genesBefore);
            continue;
        }
        ++merges;
        expectGenesAreLinks(network, start.individual);
        const std::vector<int> after = decodeGenes(start.individual.genes()).labels;
        // The community whose genes changed (A) now shares a label with
        // exactly one other (B); all other pairs keep their relation.
        int moved = -1;
        for (int v = 0; v < network.nodeCount(); ++v) {
            if (start.individual.gene(v) != genesBefore[v]) {
                ASSERT_TRUE(moved < 0 || before[v] == moved);
                moved = before[v];
            }
        }
        ASSERT_GE(moved, 0);
        int target = -1;
        for (int u = 0; u < network.nodeCount(); ++u) {
            for (int v = 0; v < network.nodeCount(); ++v) {
                const bool together = after[u] == after[v];
                if (before[u] == before[v]) {
                    ASSERT_TRUE(together);
                } else if (together) {
                    const int other = before[u] == moved ? before[v] : before[u];
                    ASSERT_TRUE(before[u] == moved || before[v] == moved);
                    ASSERT_TRUE(target < 0 || target == other);
                    target = other;
                }
            }
        }
        ASSERT_GE(target, 0);
        const auto weights = linkWeights(network, before);
        double heaviest = 0.0;
        for (const auto& [pair, weight] : weights) {
            if (pair.first == moved && pair.second != moved) {
                heaviest = std::max(heaviest, weight);
            }
        }
        EXPECT_EQ(weights.at({moved, target}), heaviest);
    }
    EXPECT_GT(merges, 40);
}

TEST(SplitCommunity, CutsOneCommunityIntoConnectedPartsAndNothingElse) {
    RandomSource random(12);
    ScaleWorkspace workspace;
    int splits = 0;
    for (int t = 0; t < 60; ++t) {
        const Network network = plantedNetwork(2 + t % 4, t % 2 == 1, random);
        Start start;
        // One community, or the planted ones: each has parts worth cutting.
        GuidedWorkspace encoding;
        std::vector<int> labels(static_cast<std::size_t>(network.nodeCount()));
        for (int v = 0; v < network.nodeCount(); ++v) {
            labels[v] = t % 3 == 0 ? 0 : v / 24;
        }
        encodePartition(network, labels, start.individual.mutableGenes(), encoding);
        const DecodedPartition decoded = decodeGenes(start.individual.genes());
        const std::vector<int> before = decoded.labels;
        const std::vector<int> genesBefore = start.individual.genes();
        if (!splitCommunity(start.individual, before, network, random, workspace)) {
            EXPECT_EQ(start.individual.genes(), genesBefore);
            continue;
        }
        ++splits;
        expectGenesAreLinks(network, start.individual);
        const DecodedPartition split = decodeGenes(start.individual.genes());
        const std::vector<int>& after = split.labels;
        std::set<int> cut;
        for (int u = 0; u < network.nodeCount(); ++u) {
            for (int v = 0; v < network.nodeCount(); ++v) {
                if (after[u] == after[v]) {
                    ASSERT_EQ(before[u], before[v]) << "a split only cuts";
                } else if (before[u] == before[v]) {
                    cut.insert(before[u]);
                }
            }
        }
        EXPECT_EQ(cut.size(), 1u) << "exactly one community is cut";
        EXPECT_GT(split.communityCount(), decoded.communityCount());
    }
    EXPECT_GT(splits, 40);
}

}  // namespace
}  // namespace commpare
