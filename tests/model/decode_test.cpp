/*
 * Checks how a genome, in which node i's gene names the node it links to, turns into communities,
 * and that labels, member lists and community counts tell the same story. Small tables pin the
 * exact order of communities and members, while random genomes are compared with a separate
 * reference decoder. Several tests pass the same buffers from one trial to the next, so anything
 * left over from a larger input would show up as a mismatch. The last tests cover an individual's
 * dominance rule and its copying.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "model/individual.h"
#include "support/reference_decode.h"

namespace commpare {
namespace {

// Genes are appended in node order, so position i of the vector becomes the link of node i.
Individual withGenes(const std::vector<int>& genes) {
    Individual individual;
    for (int g : genes) {
        individual.appendGene(g);
    }
    return individual;
}

// Keeps the order of communities and of members, so a comparison with the result fails on a wrong
// order as well as on a wrong grouping.
std::vector<std::vector<int>> members(const Partition& partition) {
    std::vector<std::vector<int>> out;
    for (const Community& c : partition) {
        out.push_back(c.members);
    }
    return out;
}

struct DecodeCase {
    std::vector<int> genes;
    std::vector<std::vector<int>> communities;
};

TEST(Decode, CommunitiesAndMemberOrderFollowTheWalks) {
    // In the first row, 0 links to 1 and 1 back to 0, which gives 0, 1. The walk from 2 passes 3
    // and 4 and meets 1, already placed, so its nodes join that community from the meeting point
    // backwards: 4, 3, 2.
    const DecodeCase cases[] = {
        {{1, 0, 3, 4, 1}, {{0, 1, 4, 3, 2}}},
        {{0, 1, 2}, {{0}, {1}, {2}}},
        {{0, 0, 1, 2}, {{0, 1, 2, 3}}},
        {{1, 0, 3, 2}, {{0, 1}, {2, 3}}},
        {{2, 2, 2}, {{0, 2, 1}}},
        {{3, 3, 1, 0}, {{0, 3, 1, 2}}},
        {{2, 0, 1}, {{0, 2, 1}}},
        {{1, 0, 3, 2, 2}, {{0, 1}, {2, 3, 4}}},
        {{}, {}},
    };
    for (const DecodeCase& c : cases) {
        Individual individual = withGenes(c.genes);
        EXPECT_EQ(members(individual.decode()), c.communities) << testing::PrintToString(c.genes);
        EXPECT_EQ(individual.countCommunities(), static_cast<int>(c.communities.size()));
        const DecodedPartition decoded = decodeGenes(c.genes);
        // The position of a community in the expected list is also the label its nodes must carry,
        // so the table needs no separate column for labels.
        for (std::size_t k = 0; k < c.communities.size(); ++k) {
            for (int v : c.communities[k]) {
                EXPECT_EQ(decoded.labels[v], static_cast<int>(k));
            }
        }
    }
}

TEST(Decode, MatchesTheConnectedGroupsOnRandomGenomes) {
    std::mt19937 engine(7);
    DecodedPartition reused;
    std::vector<DecodedPartition::WalkNode> walk;
    for (int trial = 0; trial < 520; ++trial) {
        // Small genomes, then larger ones whose walks run long; the reused
        // buffers grow and shrink between them.
        const int n = trial < 500 ? 1 + static_cast<int>(engine() % 40)
                                  : 1 + static_cast<int>(engine() % 5000);
        std::vector<int> genes(n);
        // A spread of 1 links each node to itself and gives n communities of one node; a spread of
        // n lets a link reach any node. Links run forward from i and wrap round at n.
        const int spread = 1 + static_cast<int>(engine() % n);
        for (int i = 0; i < n; ++i) {
            // Mostly local links, so that both long walks and many groups occur.
            genes[i] = static_cast<int>((i + engine() % spread) % n);
        }
        std::vector<int> expectedLabels;
        Partition expected;
        // The reference call fills expectedLabels as the range is set up, so the labels are ready
        // for the comparisons after the loop.
        for (const std::vector<int>& members :
             testing_support::referenceDecode(genes, expectedLabels)) {
            Community community;
            for (int v : members) {
                community.addMember(v);
            }
            expected.push_back(community);
        }
        Individual individual = withGenes(genes);
        EXPECT_EQ(decodeGenes(genes, reused), static_cast<int>(expected.size()));
        EXPECT_EQ(reused.toPartition(), expected);
        EXPECT_EQ(reused.labels, expectedLabels);
        EXPECT_EQ(individual.decode(), expected);
        std::vector<int> labelsAlone;
        // The decoding that yields labels alone must agree with the full one in both count and
        // numbering. Its walk buffer lives across trials, while the label vector starts empty in
        // each.
        EXPECT_EQ(decodeLabels(genes, walk, labelsAlone), static_cast<int>(expected.size()));
        EXPECT_EQ(labelsAlone, expectedLabels);
    }
}

// A labelling becomes communities ordered by their smallest node, members in
// ascending order; a community need not be connected, labels need not be
// compact, and the labels are renumbered to the community order.
TEST(AssignLabels, OrdersCommunitiesBySmallestNodeAndMembersAscending) {
    // In the first row, label 7 appears first, at node 0, and becomes 0; label 3 becomes 1 and
    // label 0 becomes 2, so nodes 0 to 4 end with 0, 1, 0, 2, 1.
    struct {
        std::vector<int> labelling;
        std::vector<std::vector<int>> communities;
        std::vector<int> labels;
    } cases[] = {
        {{7, 3, 7, 0, 3}, {{0, 2}, {1, 4}, {3}}, {0, 1, 0, 2, 1}},
        {{0, 0, 0}, {{0, 1, 2}}, {0, 0, 0}},
        {{2, 1, 0}, {{0}, {1}, {2}}, {0, 1, 2}},
        {{}, {}, {}},
    };
    // One object serves all rows, so the empty row at the end must also clear what the three-node
    // row before it left.
    DecodedPartition reused;
    for (const auto& c : cases) {
        reused.assignLabels(c.labelling);
        EXPECT_EQ(members(reused.toPartition()), c.communities)
            << testing::PrintToString(c.labelling);
        EXPECT_EQ(reused.labels, c.labels) << testing::PrintToString(c.labelling);
    }
}

// The labels of a decoding, assigned back, give the same communities (in
// ascending member order): the two ways to build a partition agree.
TEST(AssignLabels, DecodedLabelsGiveTheDecodedCommunities) {
    std::mt19937 engine(11);
    DecodedPartition fromLabels;
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + static_cast<int>(engine() % 60);
        std::vector<int> genes(n);
        for (int& gene : genes) {
            gene = static_cast<int>(engine() % n);
        }
        const DecodedPartition decoded = decodeGenes(genes);
        fromLabels.assignLabels(decoded.labels);
        // Decoded labels are already numbered by smallest node, so assigning them must change
        // nothing.
        EXPECT_EQ(fromLabels.labels, decoded.labels);
        // The loop below indexes both partitions with the same c, so a differing count has to end
        // the test here.
        ASSERT_EQ(fromLabels.communityCount(), decoded.communityCount());
        for (int c = 0; c < decoded.communityCount(); ++c) {
            // A decoded community lists its members in walk order, the assigned one in ascending
            // order, so the first is sorted before the two are compared.
            std::vector<int> sorted(decoded.community(c).begin(), decoded.community(c).end());
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(
                std::vector<int>(fromLabels.community(c).begin(), fromLabels.community(c).end()),
                sorted);
        }
    }
}

// The one renumbering: labels in order of first appearance, whatever the
// scratch held before, with gaps and labels beyond the scratch's size.
TEST(NumberByFirstNode, NumbersByFirstAppearanceAndLeavesTheMap) {
    // In the third row, 7, 2 and 0 become 0, 1 and 2. The map grows to 8 entries, holds each new
    // number at its old label and has -1 at the labels that do not occur. A map that is already
    // longer keeps its size, as the fourth row shows.
    const struct {
        std::vector<int> labels;
        std::vector<int> map;  // as the caller hands it in
        std::vector<int> numbered;
        std::vector<int> mapAfter;
    } cases[] = {
        {{}, {}, {}, {}},
        {{0, 0, 0}, {}, {0, 0, 0}, {0}},
        {{7, 2, 7, 0, 2}, {}, {0, 1, 0, 2, 1}, {2, -1, 1, -1, -1, -1, -1, 0}},
        {{1, 0}, {5, 5, 5, 5}, {0, 1}, {1, 0, -1, -1}},
        {{3, 3, 1}, {0, 0}, {0, 0, 1}, {-1, 1, -1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int> labels = c.labels;
        std::vector<int> map = c.map;
        const int k = numberByFirstNode(labels, map);
        EXPECT_EQ(labels, c.numbered);
        EXPECT_EQ(map, c.mapAfter);
        // The numbers are compact from 0, so the count is the largest plus one; an empty input has
        // no largest element to dereference.
        EXPECT_EQ(k, c.numbered.empty() ? 0 : *std::max_element(labels.begin(), labels.end()) + 1);
    }
}

TEST(Decode, GeneOutsideTheNodesLinksToItself) {
    // 5 and -1 name no node of the three, so nodes 0 and 1 fall back to themselves; node 2 links
    // to 0 and joins it.
    Individual individual = withGenes({5, -1, 0});
    EXPECT_EQ(members(individual.decode()), (std::vector<std::vector<int>>{{0, 2}, {1}}));
    std::vector<DecodedPartition::WalkNode> walk;
    std::vector<int> labels;
    EXPECT_EQ(decodeLabels(individual.genes(), walk, labels), 2);
    EXPECT_EQ(labels, (std::vector<int>{0, 1, 0}));
}

TEST(Individual, DominanceIsStrictInBothValues) {
    auto at = [](double a, double b) {
        Individual x;
        x.setFirstObjectiveValue(a);
        x.setSecondObjectiveValue(b);
        return x;
    };
    // The volatile operand leaves the division to run time instead of letting it be folded as a
    // constant.
    const double nan = [] {
        volatile double zero = 0.0;
        return zero / zero;
    }();
    EXPECT_TRUE(at(1, 1).dominates(at(2, 2)));
    EXPECT_FALSE(at(2, 2).dominates(at(1, 1)));
    // Smaller is better, and a tie in either value is enough to deny dominance.
    EXPECT_FALSE(at(1, 1).dominates(at(1, 2)));
    EXPECT_FALSE(at(1, 2).dominates(at(1, 1)));
    EXPECT_FALSE(at(1, 1).dominates(at(1, 1)));
    // Comparisons with NaN are false, so NaN on either side must give no dominance. A test written
    // as "not greater or equal" would wrongly pass here.
    EXPECT_FALSE(at(1, 1).dominates(at(nan, 2)));
    EXPECT_FALSE(at(nan, 1).dominates(at(2, 2)));
}

TEST(Individual, CopiesAreIndependent) {
    Individual source = withGenes({1, 0});
    const Individual copy = source;
    // The change comes after the copy was taken, so a copy that shared the genes would now read 0.
    source.setGene(0, 0);
    EXPECT_EQ(copy.gene(0), 1);
    EXPECT_EQ(Individual().geneCount(), 0);
}

}  // namespace
}  // namespace commpare
