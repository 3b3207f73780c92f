/*
 * Checks the normalised mutual information, 2I / (H_A + H_B), between the communities a genome
 * decodes into and either a given partition or one of three fixed layouts on nodes 0 to 127.
 * Hand-worked cases come first and cover perfect agreement, 0/0, odd reference nodes and large
 * networks. Random genomes and references follow, where the result must equal the plain definition
 * in the reference header to the last bit. Both halves build candidates as gene lists, in which
 * each node names one node it is linked to.
 */
#include "measures/nmi.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "measures_reference.h"

namespace commpare {
namespace {

using testing::bitsOf;
using testing::genesForBlocks;
using testing::individualOf;
using testing::networkOfSize;

// Groups are taken as they are: order, repeated nodes and nodes outside the network all stay,
// which the odd-reference cases below depend on.
Partition partitionOf(const std::vector<std::vector<int>>& groups) {
    Partition p;
    for (const auto& g : groups) {
        p.push_back(Community{g});
    }
    return p;
}

// ---------------------------------------------------------------------------
// Cases worked out by hand.

enum class Variant { kAgainst, kTwoHalves, kSmallLarge, kFourQuarters };

// Gives the four functions one signature for the parameterised test. `reference` matters for
// kAgainst only; the fixed layouts carry their own.
double nmiOf(Variant variant, Individual& individual, const Network& network,
             const Partition& reference) {
    switch (variant) {
        case Variant::kAgainst:
            return nmiAgainst(individual, network, reference);
        case Variant::kTwoHalves:
            return nmiTwoHalves(individual, network);
        case Variant::kSmallLarge:
            return nmiSmallLarge(individual, network);
        case Variant::kFourQuarters:
            return nmiFourQuarters(individual, network);
    }
    // Not reached for the four enumerators, since each case returns.
    return 0.0;
}

// A layout given by its block sizes, which must add up to the 128 nodes of the test, as 5 + 60 +
// 63 does.
struct LayoutMatch {
    const char* name;
    Variant variant;
    std::vector<int> blockSizes;
};

// GoogleTest finds this overload through the parameter's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const LayoutMatch& m, std::ostream* os) {
    *os << m.name;
}

class DecodingEqualToLayout : public ::testing::TestWithParam<LayoutMatch> {};

// When both partitions are the same, I = H_A = H_B and the quotient is 1. The tolerance leaves
// room for rounding in the logarithms and sums.
TEST_P(DecodingEqualToLayout, GivesOneOn128Nodes) {
    const LayoutMatch& c = GetParam();
    Individual individual = individualOf(genesForBlocks(c.blockSizes, 128));
    const Network network = networkOfSize(128);
    std::vector<std::vector<int>> groups;
    // Numbers the nodes consecutively, just as genesForBlocks lays out its blocks, so the groups
    // and the decoded communities coincide.
    int next = 0;
    for (int size : c.blockSizes) {
        auto& g = groups.emplace_back();
        for (int k = 0; k < size; ++k) {
            g.push_back(next++);
        }
    }
    EXPECT_NEAR(nmiOf(c.variant, individual, network, partitionOf(groups)), 1.0, 1e-12);
}

// The last argument turns the name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryVariant, DecodingEqualToLayout,
    ::testing::Values(LayoutMatch{"GroundTruthOfQuarters", Variant::kAgainst, {32, 32, 32, 32}},
                      LayoutMatch{"GroundTruthOfUnequalBlocks", Variant::kAgainst, {5, 60, 63}},
                      LayoutMatch{"TwoHalves", Variant::kTwoHalves, {64, 64}},
                      LayoutMatch{"SmallLarge", Variant::kSmallLarge, {32, 96}},
                      LayoutMatch{"FourQuarters", Variant::kFourQuarters, {32, 32, 32, 32}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NmiFourQuarters, SingleCommunityOn128NodesIsZero) {
    Individual individual = individualOf(std::vector<int>(128, 0));
    EXPECT_EQ(nmiFourQuarters(individual, networkOfSize(128)), 0.0);
}

// Degenerate denominators: H_A + H_B = 0 leaves 0/0.
TEST(NmiAgainst, OneCommunityOnBothSidesIsNotANumber) {
    Individual individual = individualOf({1, 2, 3, 0});
    EXPECT_TRUE(std::isnan(nmiAgainst(individual, networkOfSize(4), partitionOf({{0, 1, 2, 3}}))));
}

// An empty reference leaves I = 0 and H_A = 0, so the decoded side decides: two pairs have H_B =
// ln 2 and give 0, one community has H_B = 0 and gives 0/0.
TEST(NmiAgainst, EmptyReferenceGivesZeroOrNotANumberForOneCommunity) {
    Individual twoPairs = individualOf({1, 0, 3, 2});
    EXPECT_EQ(nmiAgainst(twoPairs, networkOfSize(4), Partition{}), 0.0);
    Individual oneCommunity = individualOf({1, 2, 3, 0});
    EXPECT_TRUE(std::isnan(nmiAgainst(oneCommunity, networkOfSize(4), Partition{})));
}

// Decoded {0,1}, {2,3} on N = 4 nodes:
//   reference [[0,0,1],[2,3]]: n_11 = 3 (node 0 counts twice), a_1 = 3;
//   reference [[0,1,-1],[2,3]]: node -1 overlaps nothing but a_1 = 3.
TEST(NmiAgainst, CountsRepeatedNodesTwiceAndOutsideNodesOnlyInTheirSize) {
    const double ln2 = std::log(2.0);
    const double hB = ln2;
    // Sizes 3 and 2 over N = 4 give shares 0.75 and 0.5. They add up to more than 1, because N
    // stays the network size whatever the reference lists.
    const double hA = -(0.75 * std::log(0.75) + 0.5 * std::log(0.5));

    Individual individual = individualOf({1, 0, 3, 2});
    // The terms are (n_ij / N) ln(n_ij N / (a_i b_j)): 3 * 4 / (3 * 2) = 12/6 for the first pair
    // and 2 * 4 / (2 * 2) = 8/4 for the second.
    const double doubled = 0.75 * std::log(12.0 / 6.0) + 0.5 * std::log(8.0 / 4.0);
    EXPECT_NEAR(nmiAgainst(individual, networkOfSize(4), partitionOf({{0, 0, 1}, {2, 3}})),
                2 * doubled / (hA + hB), 1e-15);

    // Here n_11 is only 2 while a_1 is still 3, hence weight 0.5 and 2 * 4 / (3 * 2) = 8/6.
    const double outside = 0.5 * std::log(8.0 / 6.0) + 0.5 * std::log(8.0 / 4.0);
    EXPECT_NEAR(nmiAgainst(individual, networkOfSize(4), partitionOf({{0, 1, -1}, {2, 3}})),
                2 * outside / (hA + hB), 1e-15);
}

TEST(NmiAgainst, NodesOutsideTheNetworkMatchNothing) {
    Individual individual = individualOf({1, 0, 3, 2});
    // Node 4 is the first one past the end, and the two extremes would break any lookup by node
    // without a range check.
    const Partition reference = partitionOf({{INT_MIN, -1, 4, 1000}, {INT_MAX, 5}});
    // Nothing overlaps, so I = 0 while H_A + H_B > 0.
    EXPECT_EQ(nmiAgainst(individual, networkOfSize(4), reference), 0.0);
}

// On 200 nodes N = 200 in every proportion while the halves keep 64 nodes.
// Decoded {0..63}, {64..127}, {128..199}.
TEST(NmiTwoHalves, UsesTheNetworkSizeForEveryProportion) {
    Individual individual = individualOf(genesForBlocks({64, 64, 72}, 200));
    const double hA = std::log(2.0);
    // The shares are 64/200 = 0.32 twice and 72/200 = 0.36. The third block lies beyond node 127,
    // so it adds to H_B but overlaps neither half.
    const double hB = -(2 * 0.32 * std::log(0.32) + 0.36 * std::log(0.36));
    const double information = 2 * 0.32 * std::log(64.0 * 200.0 / (64.0 * 64.0));
    EXPECT_NEAR(nmiTwoHalves(individual, networkOfSize(200)), 2 * information / (hA + hB), 1e-14);
}

// From about 46,000 nodes n_ij N no longer fits in 32 bits.
TEST(NmiAgainst, StaysExactBeyondThirtyTwoBitProducts) {
    // Each half gives n_ij N = 50,000 * 100,000 = 5,000,000,000, and a_i b_j = 2,500,000,000 is
    // past a signed 32-bit integer as well.
    constexpr int n = 100000;
    Individual individual = individualOf(genesForBlocks({n / 2, n / 2}, n));
    std::vector<std::vector<int>> halves(2);
    for (int v = 0; v < n; ++v) {
        halves[v < n / 2 ? 0 : 1].push_back(v);
    }
    EXPECT_NEAR(nmiAgainst(individual, networkOfSize(n), partitionOf(halves)), 1.0, 1e-12);
}

TEST(NmiForMeasure, DispatchesTypesZeroAndTwoToFourAndNothingElse) {
    const Network network = networkOfSize(128);
    const std::vector<int> genes = genesForBlocks({10, 50, 20, 48}, 128);
    const Partition groundTruth = partitionOf({{0, 1, 2, 3, 90, 91}, {4, 5, 100}});
    Individual probe = individualOf(genes);
    // Indexed by measure type; the 0.0 only fills slot 1, which has no NMI, and is not compared.
    const double expected[] = {nmiAgainst(probe, network, groundTruth), 0.0,
                               nmiTwoHalves(probe, network), nmiSmallLarge(probe, network),
                               nmiFourQuarters(probe, network)};
    // The four values differ, so a wrong dispatch cannot go unnoticed.
    for (int t : {0, 2, 3, 4}) {
        for (int u : {0, 2, 3, 4}) {
            if (t != u) {
                ASSERT_NE(expected[t], expected[u]) << t << " " << u;
            }
        }
    }
    for (int type : {0, 2, 3, 4}) {
        Individual individual = individualOf(genes);
        const auto nmi = nmiForMeasure(measureTypeOf(type), individual, network, groundTruth);
        ASSERT_TRUE(nmi.has_value()) << "measure type " << type;
        EXPECT_EQ(bitsOf(*nmi), bitsOf(expected[type])) << "measure type " << type;
    }
    // Type 1 lies between valid numbers and the others lie outside them; all must give an empty
    // result, not a value of 0.
    for (int type : {1, -1, 5, 100}) {
        Individual individual = individualOf(genes);
        EXPECT_FALSE(
            nmiForMeasure(measureTypeOf(type), individual, network, groundTruth).has_value())
            << "measure type " << type;
    }
}

// ---------------------------------------------------------------------------
// The fast overlap counting against the member-by-member definition, bit for
// bit, over random candidates and references.

std::vector<int> randomGenes(std::mt19937& rng, int n) {
    // Mostly short links, so that decodings have many communities of mixed
    // sizes; some self-links and some long links.
    const int reach = 1 + static_cast<int>(rng() % 6);
    std::vector<int> genes(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        // Of ten kinds, two are self-links, one is a link to any node and seven stay within
        // `reach`.
        const unsigned kind = rng() % 10;
        if (kind < 2) {
            genes[v] = v;
        } else if (kind < 3) {
            genes[v] = static_cast<int>(rng() % static_cast<unsigned>(n));
        } else {
            // The window is cut at both ends of the genome: with n = 10 and reach 3, node 0 picks
            // from 0 to 3 and node 9 from 6 to 9.
            const int low = std::max(0, v - reach);
            const int high = std::min(n - 1, v + reach);
            genes[v] = low + static_cast<int>(rng() % static_cast<unsigned>(high - low + 1));
        }
    }
    return genes;
}

// Nodes under random labels, with repeats, omissions and nodes outside the
// genome mixed in; communities in label order as the reader gives them.
Partition randomReference(std::mt19937& rng, int n) {
    const int labelCount = 1 + static_cast<int>(rng() % 8);
    std::vector<std::vector<int>> groups(static_cast<std::size_t>(labelCount));
    for (int v = 0; v < n; ++v) {
        // One node in twenty on average is left out and another one in twenty is placed twice, in
        // the same group or in two.
        const unsigned roll = rng() % 20;
        if (roll == 0) {
            continue;
        }
        groups[rng() % groups.size()].push_back(v);
        if (roll == 1) {
            groups[rng() % groups.size()].push_back(v);
        }
    }
    // Nodes n and n + 3 have no gene, yet may lie inside the network when the caller makes it
    // larger than the genome.
    const int strays[] = {-1, -7, n, n + 3, INT_MAX, INT_MIN};
    for (int s : strays) {
        if (rng() % 3 == 0) {
            groups[rng() % groups.size()].push_back(s);
        }
    }
    Partition p;
    for (auto& g : groups) {
        // An empty group would put 0 * ln 0, which is not a number, into the reference entropy.
        if (!g.empty()) {
            p.push_back(Community{g});
        }
    }
    return p;
}

TEST(NmiAgainst, EqualsMemberByMemberDefinitionBitForBit) {
    // The fixed seed repeats the same cases in each run, so a reported round can be reproduced.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 500; ++round) {
        const int n = 1 + static_cast<int>(rng() % 80);
        // The network usually has as many nodes as genes; sometimes more.
        const int nodeCount = rng() % 4 == 0 ? n + static_cast<int>(rng() % 10) : n;
        const std::vector<int> genes = randomGenes(rng, n);
        const Partition reference = randomReference(rng, n);
        Individual individual = individualOf(genes);
        const double expected =
            testing::referenceNmiAgainst(individualOf(genes), nodeCount, reference).nmi();
        const double actual = nmiAgainst(individual, networkOfSize(nodeCount), reference);
        // Comparing bits also covers 0/0 results, as for n = 1 with reference {0}, since NaN never
        // equals itself as a double. It also ties the tested code to the rounding of the
        // reference: adding the terms in another order can change the last bit.
        ASSERT_EQ(bitsOf(actual), bitsOf(expected))
            << "round " << round << ": " << actual << " vs " << expected;
    }
}

// Pairs a fixed-layout function with the table the reference computation reads. The pointer refers
// to a namespace-scope constant, so it stays valid for the whole run.
struct LayoutVariant {
    const char* name;
    double (*nmi)(const Individual&, const Network&);
    const testing::Layout* layout;
};

void PrintTo(const LayoutVariant& v, std::ostream* os) {
    *os << v.name;
}

class FixedLayoutNmi : public ::testing::TestWithParam<LayoutVariant> {};

TEST_P(FixedLayoutNmi, EqualsRangeCountingDefinitionBitForBit) {
    const LayoutVariant& v = GetParam();
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        // Networks below, at and above 128 nodes.
        const int n = 1 + static_cast<int>(rng() % 220);
        const std::vector<int> genes = randomGenes(rng, n);
        Individual individual = individualOf(genes);
        // The layout keeps its sizes and entropy whatever n is: with n = 40 the half 64 to 127
        // overlaps nothing, yet H_A is still ln 2.
        const double expected =
            testing::referenceNmiLayout(individualOf(genes), n, *v.layout).nmi();
        const double actual = v.nmi(individual, networkOfSize(n));
        ASSERT_EQ(bitsOf(actual), bitsOf(expected))
            << "round " << round << ", n " << n << ": " << actual << " vs " << expected;
    }
}

// Each function must stand beside its own layout, as a mixed pair would compare two different
// measures.
INSTANTIATE_TEST_SUITE_P(
    EveryLayout, FixedLayoutNmi,
    ::testing::Values(LayoutVariant{"TwoHalves", nmiTwoHalves, &testing::kTwoHalves},
                      LayoutVariant{"SmallLarge", nmiSmallLarge, &testing::kSmallLarge},
                      LayoutVariant{"FourQuarters", nmiFourQuarters, &testing::kFourQuarters}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace commpare
