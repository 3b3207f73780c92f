#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/individual.h"

namespace commpare {
namespace {

Individual withGenes(const std::vector<int>& genes) {
    Individual individual;
    for (int g : genes) {
        individual.appendGene(g);
    }
    return individual;
}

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
        for (std::size_t k = 0; k < c.communities.size(); ++k) {
            for (int v : c.communities[k]) {
                EXPECT_EQ(individual.labels()[v], static_cast<int>(k));
            }
        }
    }
}

// The decoding walk exactly as written: labels, a path per walk, and members
// appended to the community the walk runs into, last node first.
Partition literalDecode(const std::vector<int>& genes, std::vector<int>& labels) {
    const int n = static_cast<int>(genes.size());
    labels.assign(n, -1);
    Partition partition;
    int c = 0;
    for (int i = 0; i < n; ++i) {
        if (labels[i] != -1) {
            continue;
        }
        std::vector<int> path;
        Community scratch;
        int v = i;
        while (labels[v] == -1) {
            labels[v] = c;
            scratch.addMember(v);
            path.push_back(v);
            v = genes[v];
        }
        if (labels[v] == c) {
            partition.push_back(scratch);
            ++c;
        } else {
            const int t = labels[v];
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                labels[*it] = t;
                partition[t].addMember(*it);
            }
        }
    }
    return partition;
}

TEST(Decode, MatchesTheLiteralWalkOnRandomGenomes) {
    std::mt19937 engine(7);
    FlatPartition reused;
    for (int trial = 0; trial < 520; ++trial) {
        // Small genomes, then larger ones whose walks run long; the reused
        // buffers grow and shrink between them.
        const int n = trial < 500 ? 1 + static_cast<int>(engine() % 40)
                                  : 1 + static_cast<int>(engine() % 5000);
        std::vector<int> genes(n);
        const int spread = 1 + static_cast<int>(engine() % n);
        for (int i = 0; i < n; ++i) {
            // Mostly local links, so that both long walks and many groups occur.
            genes[i] = static_cast<int>((i + engine() % spread) % n);
        }
        std::vector<int> expectedLabels;
        const Partition expected = literalDecode(genes, expectedLabels);
        Individual individual = withGenes(genes);
        EXPECT_EQ(individual.decodeInto(reused), static_cast<int>(expected.size()));
        EXPECT_EQ(reused.toPartition(), expected);
        EXPECT_EQ(individual.labels(), expectedLabels);
        EXPECT_EQ(individual.decode(), expected);
    }
}

TEST(Decode, GeneOutsideTheNodesLinksToItself) {
    Individual individual = withGenes({5, -1, 0});
    EXPECT_EQ(members(individual.decode()), (std::vector<std::vector<int>>{{0, 2}, {1}}));
}

TEST(Individual, DominanceIsStrictInBothValues) {
    auto at = [](double a, double b) {
        Individual x;
        x.setFirstObjectiveValue(a);
        x.setSecondObjectiveValue(b);
        return x;
    };
    const double nan = [] {
        volatile double zero = 0.0;
        return zero / zero;
    }();
    EXPECT_TRUE(at(1, 1).dominates(at(2, 2)));
    EXPECT_FALSE(at(2, 2).dominates(at(1, 1)));
    EXPECT_FALSE(at(1, 1).dominates(at(1, 2)));
    EXPECT_FALSE(at(1, 2).dominates(at(1, 1)));
    EXPECT_FALSE(at(1, 1).dominates(at(1, 1)));
    EXPECT_FALSE(at(1, 1).dominates(at(nan, 2)));
    EXPECT_FALSE(at(nan, 1).dominates(at(2, 2)));
}

TEST(Individual, CopiesAreIndependent) {
    Individual source = withGenes({1, 0});
    const Individual copy = source;
    source.setGene(0, 0);
    EXPECT_EQ(copy.gene(0), 1);
    EXPECT_EQ(Individual().geneCount(), 0);
}

}  // namespace
}  // namespace commpare
