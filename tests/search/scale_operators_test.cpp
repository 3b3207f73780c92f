/*
 * Tests the two operators that change a partition's scale by rewriting genes: mergeCommunity joins
 * two linked communities and splitCommunity cuts one into parts. The tests encode a partition as
 * genes, keep a copy, apply the operator and decode again, then compare node pairs before and
 * after to see that nothing else changed. When an operator returns false, the genes must be
 * untouched. Small networks built by hand check how often a pair is drawn for merging and the size
 * above which a community is not split.
 */
#include "search/scale_operators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "community/leiden.h"
#include "model/decoded_partition.h"
#include "search/guided_operators.h"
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

// The labels are read back from the genes instead of taken from Leiden, so that both describe the
// same partition even if encoding separates unconnected parts of a label.
Start startFrom(const Network& network, RandomSource& random) {
    Start start;
    LeidenWorkspace leiden;
    std::vector<int> labels;
    leidenPartition(network, 0.5 + random.randomUnit() * 4.0, 2, random, labels, leiden);
    GuidedWorkspace workspace;
    encodePartition(network, labels, start.individual.mutableGenes(), workspace);
    start.labels = decodeGenes(start.individual.genes()).labels;
    return start;
}

// A gene must name the node itself or one of its neighbours. Decoding follows these links, so this
// also shows that each decoded community is connected in the network. A failed ASSERT leaves only
// this helper, not the calling test.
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
            // A link listed at both ends adds its weight to (a, b) and to (b, a), and twice to (a,
            // a) when it lies inside a community. Pairs without a link get no entry, which the
            // merge test relies on.
            weights[{labels[v], labels[w]}] += network.weighted() ? network.weights(v)[j] : 1.0;
        }
    }
    return weights;
}

TEST(MergeCommunity, JoinsTwoLinkedCommunitiesAndNothingElse) {
    RandomSource random(8);
    ScaleWorkspace workspace;
    int merges = 0;
    for (int t = 0; t < 60; ++t) {
        // The runs cycle through 2 to 5 groups and alternate between unweighted and weighted
        // networks.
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
        // Only one community's genes change (A), and A now shares a label
        // with exactly one other (B), to which it links; all other pairs
        // keep their relation.
        int moved = -1;
        // The community whose genes changed is found from the genes themselves, since the operator
        // reports only success or failure.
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
                    // One side of a newly joined pair must be the moved community; the other side
                    // is its partner, which has to be the same for all such pairs.
                    const int other = before[u] == moved ? before[v] : before[u];
                    ASSERT_TRUE(before[u] == moved || before[v] == moved);
                    ASSERT_TRUE(target < 0 || target == other);
                    target = other;
                }
            }
        }
        ASSERT_GE(target, 0);
        EXPECT_GT(linkWeights(network, before).count({moved, target}), 0u);
    }
    // A refused merge skips the checks above, so without this count the test could pass having
    // checked almost nothing.
    EXPECT_GT(merges, 40);
}

// A network of n nodes with the given links, listed both ways in order.
Network networkOf(int n, const std::vector<std::pair<int, int>>& links,
                  const std::vector<double>& weights = {}) {
    // Weights must be empty or hold one value per link. Each list keeps the order of the links
    // rather than sorting: in rowOfThree, node 2 lists 3, 1, 4.
    std::vector<std::vector<std::pair<int, double>>> lists(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto [a, b] = links[i];
        const double weight = weights.empty() ? 1.0 : weights[i];
        lists[a].emplace_back(b, weight);
        lists[b].emplace_back(a, weight);
    }
    std::vector<int> offsets{0};
    std::vector<int> neighbours;
    std::vector<double> entryWeights;
    for (const auto& list : lists) {
        for (const auto& [w, weight] : list) {
            neighbours.push_back(w);
            entryWeights.push_back(weight);
        }
        offsets.push_back(static_cast<int>(neighbours.size()));
    }
    // The unit weights gathered above are discarded when none were given, so the network is built
    // through the unweighted constructor.
    return weights.empty() ? Network(offsets, neighbours)
                           : Network(offsets, neighbours, entryWeights);
}

// Three communities {0, 1}, {2, 3}, {4, 5} in a row: one link between the
// first two, three between the last two, none between the outer ones.
// Weighted, the single link weighs 3 and the three weigh 1 each.
Network rowOfThree(bool weighted) {
    const std::vector<std::pair<int, int>> links{{0, 1}, {2, 3}, {4, 5}, {1, 2},
                                                 {2, 4}, {3, 5}, {3, 4}};
    return networkOf(6, links,
                     weighted ? std::vector<double>{1, 1, 1, 3, 1, 1, 1} : std::vector<double>{});
}

TEST(MergeCommunity, DrawsAPairInProportionToTheLinksBetweenThem) {
    // Share of merges that join the first two communities.
    const std::vector<std::pair<bool, double>> cases{{false, 0.25}, {true, 0.5}};
    for (const auto& [weighted, expected] : cases) {
        const Network network = rowOfThree(weighted);
        const std::vector<int> labels{0, 0, 1, 1, 2, 2};
        GuidedWorkspace encoding;
        Individual start;
        encodePartition(network, labels, start.mutableGenes(), encoding);
        RandomSource random(5);
        ScaleWorkspace workspace;
        constexpr int kTrials = 4000;
        int firstPair = 0;
        for (int t = 0; t < kTrials; ++t) {
            // The merge rewrites genes in place, so each trial needs a fresh copy of the same
            // start.
            Individual individual = start;
            ASSERT_TRUE(mergeCommunity(individual, labels, network, random, workspace));
            const std::vector<int> after = decodeGenes(individual.genes()).labels;
            ASSERT_NE(after[0], after[4]) << "the outer communities share no link";
            firstPair += after[0] == after[2] ? 1 : 0;
        }
        // With 4000 trials the standard deviation of the share is at most 0.008, so 0.03 allows
        // for nearly four of them.
        EXPECT_NEAR(static_cast<double>(firstPair) / kTrials, expected, 0.03)
            << (weighted ? "weighted" : "unweighted");
    }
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
            // Every third run gives all nodes one label. The others label nodes in blocks of 24,
            // twice the size of a planted group, so a 36-node network gets blocks of 24 and 12.
            labels[v] = t % 3 == 0 ? 0 : v / 24;
        }
        encodePartition(network, labels, start.individual.mutableGenes(), encoding);
        // The operator receives the decoded labels, not the ones set above, because its labels
        // have to match the communities the genes encode.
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
        // Collects the old label of each community that has at least one pair of nodes now apart,
        // so its size is the number of communities cut.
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

// Cliques of `size` nodes, each joined to the next by one link.
Network chainOfCliques(int count, int size) {
    std::vector<std::pair<int, int>> links;
    for (int c = 0; c < count; ++c) {
        for (int a = c * size; a < (c + 1) * size; ++a) {
            for (int b = a + 1; b < (c + 1) * size; ++b) {
                links.emplace_back(a, b);
            }
        }
        if (c > 0) {
            // The last node of the previous clique is joined to the first of this one; the first
            // clique has no predecessor.
            links.emplace_back(c * size - 1, c * size);
        }
    }
    return networkOf(count * size, links);
}

TEST(SplitCommunity, LeavesACommunityWholeWhenItsLinksExceedTheBound) {
    // One community each time, two cliques joined by a link: two 40-cliques
    // list 3,122 entries and are cut at their link; two 50-cliques list
    // 4,902, above 4,096 and a sixteenth of the network, and are left whole.
    struct Case {
        int cliques;
        int size;
        bool splits;
    };
    // A clique of s nodes lists s * (s - 1) entries and the joining link adds 2, so 2 * 40 * 39 +
    // 2 = 3122 and 2 * 50 * 49 + 2 = 4902.
    for (const Case& c : {Case{2, 40, true}, Case{2, 50, false}}) {
        const Network network = chainOfCliques(c.cliques, c.size);
        const std::vector<int> labels(static_cast<std::size_t>(network.nodeCount()), 0);
        GuidedWorkspace encoding;
        Individual start;
        encodePartition(network, labels, start.mutableGenes(), encoding);
        RandomSource random(3);
        ScaleWorkspace workspace;
        // Repeated draws from the same start show that the outcome does not hang on one lucky
        // random choice.
        for (int t = 0; t < 10; ++t) {
            Individual individual = start;
            const bool split = splitCommunity(individual, labels, network, random, workspace);
            EXPECT_EQ(split, c.splits) << c.cliques << " x " << c.size;
            const std::vector<int> after = decodeGenes(individual.genes()).labels;
            if (c.splits) {
                EXPECT_NE(after.front(), after.back());
                // The first and last nodes lie in different cliques, and the first node's part
                // must have exactly the size of one clique.
                EXPECT_EQ(std::count(after.begin(), after.end(), after.front()), c.size)
                    << "the cut runs along the link between the cliques";
            } else {
                // Comparing genes is stricter than comparing labels, as different genes can encode
                // the same partition.
                EXPECT_EQ(individual.genes(), start.genes());
            }
        }
    }
}

}  // namespace
}  // namespace commpare
