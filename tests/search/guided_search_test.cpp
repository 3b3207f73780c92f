#include "search/guided_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "community/leiden.h"
#include "support/network_lists.h"

namespace commpare {
namespace {

// Four 6-cliques on consecutive nodes, joined in a ring by one link each.
Network ringOfCliques() {
    std::vector<std::vector<int>> adjacency(24);
    auto link = [&](int u, int v) {
        adjacency[u].push_back(v);
        adjacency[v].push_back(u);
    };
    for (int c = 0; c < 4; ++c) {
        for (int u = 6 * c; u < 6 * c + 6; ++u) {
            for (int v = u + 1; v < 6 * c + 6; ++v) {
                link(u, v);
            }
        }
        link(6 * c + 5, (6 * c + 6) % 24);
    }
    return testing_support::networkFromLists(adjacency);
}

TEST(GuidedSearch, StructuredShareIsTheFirstPartOfThePopulation) {
    const Network network = ringOfCliques();
    const GuidedSearch search(network, 2);
    for (const int population : {0, 1, 2, 7, 100}) {
        int structured = 0;
        for (int i = 0; i < population; ++i) {
            if (search.isStructured(i, population)) {
                EXPECT_EQ(structured, i) << "structured members come first";
                ++structured;
            }
        }
        // Half of the population, but no more than the optimiser's member,
        // ten coarser, twelve finer and eight propagated ones.
        EXPECT_EQ(structured, std::min(population / 2, 31)) << "population " << population;
    }
}

// Every structured member is label propagation's partition in tree form; on
// a ring of cliques with a resolution the cliques come out whole, and each
// gene is a link of its node.
TEST(GuidedSearch, StructuredMembersAreLinksAndKeepCliquesWhole) {
    const Network network = ringOfCliques();
    GuidedSettings settings;
    settings.plainShare = 0.0;
    GuidedSearch search(network, 2, settings);
    RandomSource random(3);
    for (int t = 0; t < 20; ++t) {
        Individual individual = search.structuredIndividual(random);
        ASSERT_EQ(individual.geneCount(), 24);
        for (int v = 0; v < 24; ++v) {
            const auto list = network.neighbours(v);
            const int gene = individual.gene(v);
            EXPECT_TRUE(gene == v || std::find(list.begin(), list.end(), gene) != list.end());
        }
        const std::vector<int> labels = decodeGenes(individual.genes()).labels;
        for (int v = 0; v < 24; ++v) {
            EXPECT_EQ(labels[v], labels[v - v % 6]) << "draw " << t << ", node " << v;
        }
    }
}

// Plans drawn in population order fix the structured members: built in any
// order and in any slot's scratch memory, each plan gives the same genes, and
// one drawn plan costs four draws of the run's generator at most.
TEST(GuidedSearch, PlansGiveTheSameGenesInAnyOrderAndSlot) {
    const Network network = ringOfCliques();
    GuidedSearch search(network, 2);
    search.reserveSlots(3);
    RandomSource random(5);
    std::vector<PropagationPlan> plans;
    std::vector<std::vector<int>> forward;
    for (int i = 0; i < 8; ++i) {
        RandomSource counter(random.state());
        plans.push_back(search.drawPlan(random));
        int draws = 0;
        while (counter.state() != random.state() && draws < 5) {
            counter.rand();
            ++draws;
        }
        EXPECT_TRUE(draws == 3 || draws == 4) << "plan " << i << " took " << draws << " draws";
        forward.emplace_back();
        search.structuredGenes(plans.back(), forward.back(), 0);
    }
    for (int i = 7; i >= 0; --i) {
        std::vector<int> genes;
        search.structuredGenes(plans[i], genes, i % 3);
        EXPECT_EQ(genes, forward[i]) << "plan " << i;
    }
    // Released scratch memory is rebuilt on the next use.
    search.releaseSlots();
    std::vector<int> genes;
    search.structuredGenes(plans[5], genes, 0);
    EXPECT_EQ(genes, forward[5]);
}

TEST(GuidedSearch, SameGeneratorStateGivesTheSameCandidates) {
    const Network network = ringOfCliques();
    GuidedSearch first(network, 3);
    GuidedSearch second(network, 3);
    RandomSource a(11);
    RandomSource b(11);
    for (int t = 0; t < 5; ++t) {
        Individual x = first.structuredIndividual(a);
        Individual y = second.structuredIndividual(b);
        Individual u = first.structuredIndividual(a);
        Individual w = second.structuredIndividual(b);
        first.mutate(x, a);
        second.mutate(y, b);
        first.crossover(x, u, a);
        second.crossover(y, w, b);
        EXPECT_EQ(x.genes(), y.genes());
        EXPECT_EQ(u.genes(), w.genes());
    }
    EXPECT_EQ(a.state(), b.state());
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

// The structured members span the scales: the optimiser at resolution 1
// first, then the coarser partitions, then the optimiser at finer
// resolutions in order, then label propagation; small populations keep the
// first ones.
TEST(GuidedSearch, StructuredPlansGoFromResolutionOneToCoarseToFine) {
    const Network network = ringOfCliques();
    GuidedSearch search(network, 2);
    const GuidedSettings& settings = search.settings();
    struct Case {
        int structured;
        int coarse;
        int fine;
    };
    for (const Case c :
         {Case{31, 10, 12}, Case{10, 4, 4}, Case{4, 1, 1}, Case{3, 1, 1}, Case{2, 0, 0}}) {
        EXPECT_EQ(search.coarseCount(c.structured), c.coarse) << c.structured;
        EXPECT_EQ(search.fineCount(c.structured), c.fine) << c.structured;
        RandomSource random(4);
        for (int i = 0; i < c.structured; ++i) {
            const PropagationPlan plan = search.drawPlan(random, i, c.structured);
            if (i == 0) {
                EXPECT_TRUE(plan.leiden && plan.resolution == 1.0);
            } else if (i <= c.coarse) {
                EXPECT_TRUE(plan.coarsen && !plan.leiden) << i;
            } else if (i <= c.coarse + c.fine) {
                EXPECT_TRUE(plan.leiden) << i;
                EXPECT_EQ(plan.resolution, settings.fineResolutions[i - c.coarse - 1]);
            } else {
                EXPECT_FALSE(plan.leiden || plan.coarsen) << i;
            }
        }
    }
}

// Cliques of 8 to 30 nodes, sizes cycling, joined in a ring by one link
// each: resolutions from about 50 to 800 break the largest cliques first.
Network ringOfUnequalCliques() {
    std::vector<std::vector<int>> adjacency;
    int first = 0;
    for (int c = 0; c < 92; ++c) {
        const int size = 8 + c % 23;
        adjacency.resize(static_cast<std::size_t>(first + size));
        for (int u = first; u < first + size; ++u) {
            for (int v = first; v < first + size; ++v) {
                if (u != v) {
                    adjacency[u].push_back(v);
                }
            }
        }
        if (c > 0) {
            adjacency[first].push_back(first - 1);
            adjacency[first - 1].push_back(first);
        }
        first += size;
    }
    adjacency[0].push_back(first - 1);
    adjacency[first - 1].push_back(0);
    return testing_support::networkFromLists(adjacency);
}

// A pair that rewards dense cores (community score, here with the average
// degree) gets, after the joins, the cut-offs and the Potts ladder, the
// optimiser's partitions at the core resolutions, each drawn from its part's
// seed; modularity's two halves get none of these.
TEST(GuidedSearch, DenseCorePairsEndTheirLaddersWithTheOptimiserAtTheCoreResolutions) {
    const Network network = ringOfUnequalCliques();
    GuidedSearch search(network, 2);
    const GuidedSettings& settings = search.settings();
    const int potts = search.pottsResolutionCount() * search.pottsRepeats();
    const auto core = static_cast<int>(settings.coreResolutions.size());
    ASSERT_GT(core, 0);
    EXPECT_EQ(search.ladderParts(16, 17), 4);
    ASSERT_EQ(search.ladderParts(1, 10), 4 + potts + core);
    std::vector<int> optimiser(static_cast<std::size_t>(network.nodeCount()));
    for (int v = 0; v < network.nodeCount(); ++v) {
        optimiser[v] = v / 6;
    }
    std::vector<std::vector<int>> seen;
    for (int k = 0; k < core; ++k) {
        const std::uint32_t seed = 11 + k;
        std::vector<std::vector<int>> made;
        search.ladderPartitions(4 + potts + k, 1, 10, optimiser, seed, made);
        ASSERT_EQ(made.size(), 1u) << k;
        RandomSource random(seed);
        LeidenWorkspace workspace;
        std::vector<int> expected;
        leidenPartition(network, settings.coreResolutions[k], settings.pottsIterations, random,
                        expected, workspace);
        EXPECT_EQ(made[0], expected) << "resolution " << settings.coreResolutions[k];
        seen.push_back(made[0]);
    }
    // The resolutions matter on this network: no two parts agree.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

}  // namespace
}  // namespace commpare
