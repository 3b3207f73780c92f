/*
 * Checks the mean and the spread of community sizes that a genome decodes into. Hand-made genomes
 * pin down known values and an empty genome pins down the undefined case, then random genomes are
 * compared with the plain computations of the reference header. Each gene links its node to
 * another one, and linked nodes share a community.
 */
#include "measures/community_sizes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "measures_reference.h"

namespace commpare {
namespace {

using testing::bitsOf;
using testing::individualOf;

// In {0, 1, 3, 4, 5, 2} nodes 0 and 1 stand alone and 2 to 5 form a cycle: sizes 1, 1, 4, mean 6/3
// = 2, spread sqrt((1 + 1 + 4)/3).
struct SizeCase {
    const char* what;
    std::vector<int> genes;
    double average;
    double spread;
};

// Genes chosen for the community sizes they decode into.
const SizeCase kSizeCases[] = {
    {"sizes 2, 2, 2, 2", {1, 0, 3, 2, 5, 4, 7, 6}, 2.0, 0.0},
    {"sizes 1 and 3", {0, 2, 3, 1}, 2.0, 1.0},
    {"one community of 5 nodes", {1, 2, 3, 4, 0}, 5.0, 0.0},
    {"five singletons", {0, 1, 2, 3, 4}, 1.0, 0.0},
    {"sizes 1 and 1 and 4: mean 2, spread sqrt(2)", {0, 1, 3, 4, 5, 2}, 2.0, std::sqrt(2.0)},
};

TEST(CommunitySizes, MeanAndPopulationSpreadOfHandCases) {
    for (const SizeCase& c : kSizeCases) {
        Individual individual = individualOf(c.genes);
        EXPECT_EQ(cnAve(individual), c.average) << c.what;
        EXPECT_DOUBLE_EQ(cnDiff(individual), c.spread) << c.what;
    }
}

// Without communities the mean is 0/0, and the spread inherits it.
TEST(CommunitySizes, NoGenesGivesNotANumber) {
    Individual empty;
    EXPECT_TRUE(std::isnan(cnAve(empty)));
    EXPECT_TRUE(std::isnan(cnDiff(empty)));
}

TEST(CommunitySizes, EqualDefinitionBitForBit) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + static_cast<int>(rng() % 100);
        std::vector<int> genes(static_cast<std::size_t>(n));
        for (int v = 0; v < n; ++v) {
            // Self-links now and then give mixed community sizes.
            genes[v] = rng() % 3 == 0 ? v : static_cast<int>(rng() % static_cast<unsigned>(n));
        }
        // The reference gets Individuals of its own, built from the same genes, so the two sides
        // share no decoded state.
        Individual individual = individualOf(genes);
        ASSERT_EQ(bitsOf(cnAve(individual)), bitsOf(testing::referenceCnAve(individualOf(genes))))
            << "round " << round;
        ASSERT_EQ(bitsOf(cnDiff(individual)), bitsOf(testing::referenceCnDiff(individualOf(genes))))
            << "round " << round;
    }
}

}  // namespace
}  // namespace commpare
