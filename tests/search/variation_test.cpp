/*
 * Checks crossover and mutation by replay: the operator runs on a seeded generator, and the test
 * repeats the expected draws on a second generator with the same seed to work out the resulting
 * genes. Comparing the two final states then shows that the operator used exactly the expected
 * number of draws. Changing the number or order of draws in either operator therefore breaks these
 * tests, even if the genes it produces are still valid.
 */
#include "search/variation.h"

#include <gtest/gtest.h>

#include "support/captured_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace commpare {
namespace {

// A network from its adjacency lists, in the given order.
Network networkOf(const std::vector<std::vector<int>>& adjacency) {
    // The list of node v spans offsets[v] up to offsets[v + 1], so there is one more offset than
    // nodes: {{1, 3}, {0}} gives offsets 0, 2, 3. An empty list repeats the previous offset.
    std::vector<int> offsets{0};
    std::vector<int> neighbourList;
    for (const auto& list : adjacency) {
        neighbourList.insert(neighbourList.end(), list.begin(), list.end());
        offsets.push_back(static_cast<int>(neighbourList.size()));
    }
    return Network(std::move(offsets), std::move(neighbourList));
}

Individual individualOf(const std::vector<int>& genes) {
    Individual individual;
    for (int g : genes) {
        individual.appendGene(g);
    }
    return individual;
}

// A valid genome: gene v is one of v's neighbours, or v itself when it has
// none.
Individual randomValidIndividual(const Network& network, RandomSource& random) {
    Individual individual;
    for (int v = 0; v < network.nodeCount(); ++v) {
        const int d = network.degree(v);
        // The degree is tested first because a modulo by zero is undefined; a node without
        // neighbours uses no draw.
        individual.appendGene(d == 0 ? v : network.neighbour(v, random.rand() % d));
    }
    return individual;
}

bool isNeighbourOrSelf(const Network& network, int v, int gene) {
    const auto list = network.neighbours(v);
    return gene == v || std::find(list.begin(), list.end(), gene) != list.end();
}

// Gives the generator state expected after a known number of draws, for comparison with the one an
// operator has used.
RandomSource advancedBy(std::uint32_t seed, int draws) {
    RandomSource random(seed);
    for (int i = 0; i < draws; ++i) {
        random.rand();
    }
    return random;
}

using testing_support::CapturedOutput;

TEST(UniformCrossover, ExchangesExactlyThePositionsOfOddDrawsAndDrawsOncePerGene) {
    for (const int geneCount : {0, 1, 2, 57, 500}) {
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE("genes " + std::to_string(geneCount) + ", seed " + std::to_string(seed));
            // The parents' genes come from a generator of their own, so filling them does not
            // advance the one handed to the crossover.
            RandomSource source(seed * 7919);
            std::vector<int> a(geneCount);
            std::vector<int> b(geneCount);
            for (int j = 0; j < geneCount; ++j) {
                a[j] = source.rand();
                b[j] = source.rand();
            }
            Individual first = individualOf(a);
            Individual second = individualOf(b);

            RandomSource random(seed);
            uniformCrossover(first, second, random);

            // Starts again from the crossover's seed, so draw j here is the draw that decided
            // position j. An odd draw swaps the two genes, an even one leaves them in place.
            RandomSource mask(seed);
            int exchanged = 0;
            for (int j = 0; j < geneCount; ++j) {
                const bool swap = mask.rand() % 2 == 1;
                exchanged += swap ? 1 : 0;
                EXPECT_EQ(first.gene(j), swap ? b[j] : a[j]) << "position " << j;
                EXPECT_EQ(second.gene(j), swap ? a[j] : b[j]) << "position " << j;
            }
            EXPECT_EQ(random.state(), advancedBy(seed, geneCount).state());
            // With one or two genes, all or none may be swapped by chance, so only the longer
            // genomes must show a real mixture.
            if (geneCount >= 57) {
                EXPECT_GT(exchanged, 0);
                EXPECT_LT(exchanged, geneCount);
            }
        }
    }
}

TEST(UniformCrossover, IdenticalParentsStayUnchanged) {
    const std::vector<int> genes{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
    Individual first = individualOf(genes);
    Individual second = individualOf(genes);
    RandomSource random(11);
    uniformCrossover(first, second, random);
    EXPECT_EQ(first.genes(), genes);
    EXPECT_EQ(second.genes(), genes);
}

TEST(UniformCrossover, LeavesTheObjectiveValuesAlone) {
    Individual first = individualOf({0, 0, 0, 0});
    Individual second = individualOf({1, 1, 1, 1});
    first.setFirstObjectiveValue(0.25);
    second.setSecondObjectiveValue(0.75);
    RandomSource random(3);
    uniformCrossover(first, second, random);
    EXPECT_EQ(first.firstObjectiveValue(), 0.25);
    EXPECT_EQ(second.secondObjectiveValue(), 0.75);
}

struct MutationCase {
    const char* name;
    std::vector<std::vector<int>> adjacency;
    int mutationCount;
    // Draws per chosen position when every node agrees (2 with neighbours,
    // 1 without); 0 when the network mixes both.
    int drawsPerPosition;
};

class NeighbourMutation : public ::testing::TestWithParam<MutationCase> {};

//   0 - 1 - 2        5   (isolated)
//    \  |
//      3 - 4         6   (isolated)
const std::vector<std::vector<int>> kMixed = {{1, 3}, {0, 2, 3}, {1}, {0, 1, 4}, {3}, {}, {}};

// Each case runs with twenty seeds. The first mutation is compared gene by gene with the replay;
// the second starts from a valid genome and is checked only for staying valid.
TEST_P(NeighbourMutation, RelinksDrawnPositionsToNeighboursWithTheNamedDraws) {
    const MutationCase& c = GetParam();
    const Network network = networkOf(c.adjacency);
    const int n = network.nodeCount();
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Start from a marker so that every re-linked position shows.
        Individual marked = individualOf(std::vector<int>(n, -1));
        RandomSource random(seed);
        CapturedOutput out;
        neighbourMutation(marked, network, c.mutationCount, random, out.file());
        EXPECT_EQ(out.text(), "");

        // Replay: positions drawn with replacement, one neighbour draw for a
        // node with neighbours, none for a node without.
        std::vector<int> expected(n, -1);
        RandomSource replay(seed);
        int draws = 0;
        for (int t = 0; t < c.mutationCount; ++t) {
            // The position must be drawn before the neighbour, as both come from the same stream;
            // swapping them would change every later value.
            const int p = replay.rand() % n;
            ++draws;
            const int d = network.degree(p);
            if (d >= 1) {
                // A node with a single neighbour still costs a draw, although randomInt(0, 0) has
                // only one possible result. Node 2 of kMixed is such a node.
                expected[p] = network.neighbour(p, replay.randomInt(0, d - 1));
                ++draws;
            } else {
                expected[p] = p;
            }
        }
        EXPECT_EQ(marked.genes(), expected);
        EXPECT_EQ(random.state(), advancedBy(seed, draws).state()) << draws << " draws";
        // Guards the table itself: two positions at two draws each must add up to 4. With a count
        // of zero both sides are 0, whatever the draws per position.
        if (c.drawsPerPosition > 0) {
            EXPECT_EQ(draws, c.drawsPerPosition * c.mutationCount);
        }

        // From a valid genome every gene stays a neighbour or the node itself.
        RandomSource start(seed + 1000);
        Individual valid = randomValidIndividual(network, start);
        // Continues with the generator where the first mutation left it, so this run draws other
        // values than the replayed one.
        neighbourMutation(valid, network, c.mutationCount, random, out.file());
        for (int v = 0; v < n; ++v) {
            EXPECT_TRUE(isNeighbourOrSelf(network, v, valid.gene(v)))
                << "node " << v << " gene " << valid.gene(v);
        }
    }
}

// The case name becomes the last part of the test name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, NeighbourMutation,
    ::testing::Values(
        MutationCase{"EveryNodeHasNeighbours", {{1, 3}, {0, 2}, {1, 3}, {2, 0}}, 2, 2},
        MutationCase{"NoNodeHasNeighboursEachGetsItself", {{}, {}, {}, {}, {}}, 2, 1},
        MutationCase{"ZeroCountDrawsNothing", kMixed, 0, 1},
        MutationCase{"MixedNetwork", kMixed, 3, 0},
        // Many re-links of few positions: positions repeat, later wins.
        MutationCase{"PositionsDrawnWithReplacement", kMixed, 40, 0},
        // Repeated and self entries are neighbours like any other.
        MutationCase{"RepeatedAndSelfEntries", {{0, 1, 1}, {0, 1}, {2}}, 5, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NeighbourMutation, ZeroCountLeavesTheIndividualAndGeneratorAlone) {
    const Network single = networkOf({{}});
    Individual individual = individualOf({0});
    RandomSource random(9);
    neighbourMutation(individual, single, 0, random);
    EXPECT_EQ(individual.genes(), std::vector<int>{0});
    // The state of a fresh generator equals its seed, so 9 here means that nothing was drawn.
    EXPECT_EQ(random.state(), 9u);
}

// A neighbour outside the node range cannot come from a validated network
// file, but a hand-built Network can hold one.
TEST(NeighbourMutation, NeighbourOutsideTheNodeRangeWarnsAndLinksTheNodeToItself) {
    // Node 0 lists node 5, which does not exist among two nodes; node 1 lists node 0, which does.
    const Network broken = networkOf({{5}, {0}});
    Individual individual = individualOf({0, 0});
    RandomSource random(4);
    CapturedOutput out;
    neighbourMutation(individual, broken, 30, random, out.file());

    RandomSource replay(4);
    int warnings = 0;
    for (int t = 0; t < 30; ++t) {
        const int p = replay.rand() % 2;
        // Stands for the neighbour draw. Its value does not matter with one neighbour per node,
        // but skipping it would shift all later positions.
        replay.rand();
        warnings += p == 0 ? 1 : 0;
    }
    // Without a single draw of node 0 the expected text would be empty and the warning would go
    // untested.
    ASSERT_GT(warnings, 0);
    std::string expected;
    for (int i = 0; i < warnings; ++i) {
        expected += "Warning: err!\n";
    }
    EXPECT_EQ(out.text(), expected);
    EXPECT_EQ(individual.genes(), (std::vector<int>{0, 0}));
    EXPECT_EQ(random.state(), replay.state());
}

// Positions come from drawBelow: up to 32,768 genes one 15-bit draw modulo
// the gene count, as before; above, two draws joined into 30 bits, so that the
// genes beyond the 15-bit range are re-linked too.
TEST(NeighbourMutation, PositionsReachEveryGeneOfALargeNetworkAndKeepTheirDrawsUpTo32768) {
    // The largest size served by one draw per position, and one that needs two.
    for (const int n : {32768, 100000}) {
        SCOPED_TRACE("nodes " + std::to_string(n));
        std::vector<std::vector<int>> ring(static_cast<std::size_t>(n));
        for (int v = 0; v < n; ++v) {
            // Adding n - 1 instead of subtracting 1 keeps the operand from going negative: node 0
            // gets n - 1 as its second neighbour.
            ring[v] = {(v + 1) % n, (v + n - 1) % n};
        }
        const Network network = networkOf(ring);
        Individual marked = individualOf(std::vector<int>(n, -1));
        constexpr int kCount = 2000;
        RandomSource random(11);
        neighbourMutation(marked, network, kCount, random);

        std::vector<int> expected(n, -1);
        RandomSource replay(11);
        int highest = 0;
        for (int t = 0; t < kCount; ++t) {
            int p = replay.rand();
            if (n > 32768) {
                // The first draw supplies the high bits. Draws 4 and 5 give 4 * 32768 + 5 =
                // 131077, which modulo 100,000 is position 31077.
                p = (p << 15) | replay.rand();
            }
            p %= n;
            highest = std::max(highest, p);
            expected[p] = network.neighbour(p, replay.randomInt(0, 1));
        }
        EXPECT_EQ(marked.genes(), expected);
        EXPECT_EQ(random.state(), replay.state());
        if (n > 32768) {
            // 2000 uniform positions in 100,000 all stay below 32,768 with
            // probability 0.33^2000.
            EXPECT_GE(highest, 32768);
            int relinkedHigh = 0;
            for (int v = 32768; v < n; ++v) {
                relinkedHigh += marked.gene(v) != -1 ? 1 : 0;
            }
            // About 67 in 100 positions lie at 32,768 or above, so some 1,340 of the 2,000 draws
            // land there with few repeats, well over the 1,000 required.
            EXPECT_GT(relinkedHigh, kCount / 2);
        }
    }
}

}  // namespace
}  // namespace commpare
