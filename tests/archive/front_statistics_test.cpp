/*
 * Checks the correlation and the min-max rescaling of a set of individuals, both of which read the
 * two objective values. Tables of small hand-worked inputs go through a shared builder that turns
 * two parallel columns into individuals, and each result is compared with the value worked out for
 * that row. The correlation is also run on seeded random inputs and compared bit for bit with a
 * plain reference written out here. Inputs beyond 1.0e10 appear in both halves, because the
 * searches for the extremes start from such seeds and the results depend on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_test_support.h"
#include "archive/front_statistics.h"

namespace commpare {
namespace {

using testing_support::candidate;

// The length of `first` sets the count, so `second` must be at least as long. The index becomes
// the id, which the gene check at the end relies on.
std::vector<Individual> individualsOf(const std::vector<double>& first,
                                      const std::vector<double>& second) {
    std::vector<Individual> individuals;
    for (std::size_t i = 0; i < first.size(); ++i) {
        individuals.push_back(candidate(static_cast<int>(i), first[i], second[i]));
    }
    return individuals;
}

// The correlation exactly as defined: copy the values into arrays, find the
// extremes from +-1.0e10, scale the arrays in place, then sum each quantity
// in index order.
double plainPearson(const std::vector<Individual>& individuals) {
    const std::size_t n = individuals.size();
    if (n == 0) {
        return 0.0;
    }
    std::vector<double> x(n);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = individuals[i].firstObjectiveValue();
        y[i] = individuals[i].secondObjectiveValue();
    }
    // The seeds take part in the result: if every value is above 1.0e10, the minimum stays at
    // 1.0e10 rather than the smallest value.
    double minX = 1.0e10, maxX = -1.0e10, minY = 1.0e10, maxY = -1.0e10;
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] < minX) {
            minX = x[i];
        }
        if (x[i] > maxX) {
            maxX = x[i];
        }
        if (y[i] < minY) {
            minY = y[i];
        }
        if (y[i] > maxY) {
            maxY = y[i];
        }
    }
    // Scaling has to wait until both extremes are final. A constant objective within the seeds
    // gives 0 / 0 here, and that NaN carries through the sums to the result.
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = (x[i] - minX) / (maxX - minX);
        y[i] = (y[i] - minY) / (maxY - minY);
    }
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += x[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        sy += y[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        sxy += x[i] * y[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        sxx += x[i] * x[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        syy += y[i] * y[i];
    }
    const double nd = static_cast<double>(n);
    // The two roots are taken separately and then multiplied; one root of the product could round
    // differently and break the bitwise match.
    return (nd * sxy - sx * sy) / (std::sqrt(nd * sxx - sx * sx) * std::sqrt(nd * syy - sy * sy));
}

// Stricter than ==, since it tells 0.0 from -0.0. NaNs with different bits also differ, so the
// caller accepts a pair of NaNs separately.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct PearsonCase {
    const char* name;
    std::vector<double> first;
    std::vector<double> second;
    std::optional<double> expected;  // empty where the coefficient is not a number
};

class PearsonCorrelation : public ::testing::TestWithParam<PearsonCase> {};

TEST_P(PearsonCorrelation, GivesTheCoefficientOfTheScaledValues) {
    const PearsonCase& c = GetParam();
    const double r = pearsonCorrelation(individualsOf(c.first, c.second));
    // NaN compares unequal even to itself, so rows without an expected value need their own check.
    if (c.expected) {
        EXPECT_DOUBLE_EQ(r, *c.expected);
    } else {
        EXPECT_TRUE(std::isnan(r)) << r;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PearsonCorrelation,
    ::testing::Values(PearsonCase{"EmptyGivesZero", {}, {}, 0.0},
                      PearsonCase{"FallingLineGivesMinusOne", {1, 2, 3}, {3, 2, 1}, -1.0},
                      PearsonCase{"RisingLineGivesOne", {1, 2, 3}, {2, 4, 6}, 1.0},
                      // x = 0, 1/2, 1 and y = 0, 1, 0: Sxy = 1/2 = Sx Sy / n.
                      PearsonCase{"SymmetricPeakGivesZero", {1, 2, 3}, {0, 5, 0}, 0.0},
                      // Scaled x = 0, 1/3, 1 and y = 0, 1, 1: n Sxy - Sx Sy = 4 - 8/3,
                      // n Sxx - Sx Sx = 10/3 - 16/9, n Syy - Sy Sy = 6 - 4.
                      PearsonCase{"UnevenPoints",
                                  {0, 1, 3},
                                  {5, 7, 7},
                                  (4.0 / 3.0) / (std::sqrt(14.0 / 9.0) * std::sqrt(2.0))},
                      PearsonCase{"OneIndividualIsNotANumber", {0.3}, {0.7}, std::nullopt},
                      PearsonCase{
                          "ConstantObjectiveIsNotANumber", {1, 1, 1}, {1, 2, 3}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PearsonCorrelation, MatchesThePlainDefinitionToTheBit) {
    std::mt19937_64 engine(42);
    // Keeps the top 53 bits and multiplies by 2^-53, giving an exactly represented value in [0,
    // 1).
    const auto unit = [&engine] { return static_cast<double>(engine() >> 11) * 0x1.0p-53; };
    for (int trial = 0; trial < 500; ++trial) {
        // Sizes run from 0 to 39, so empty and single-member inputs can occur.
        const std::size_t n = engine() % 40;
        std::vector<double> first(n);
        std::vector<double> second(n);
        const double scale = trial % 3 == 0 ? 3e10 : 1.0;  // beyond the seeds every third time
        for (std::size_t i = 0; i < n; ++i) {
            // With the large scale, values lie between -0.9e10 and 2.1e10, so a small set may lie
            // wholly above the minimum's seed.
            first[i] = (unit() - 0.3) * scale;
            // Every seventh trial has a constant second objective, which makes the coefficient
            // NaN.
            second[i] = trial % 7 == 0 ? 0.25 : first[i] * -0.5 + unit();
        }
        const auto individuals = individualsOf(first, second);
        const double expected = plainPearson(individuals);
        const double r = pearsonCorrelation(individuals);
        ASSERT_TRUE(sameBits(r, expected) || (std::isnan(r) && std::isnan(expected)))
            << "trial " << trial << ": " << r << " vs " << expected;
    }
}

// All four columns of a row have the same length; the expected ones list the values after the
// call, in the original member order.
struct NormaliseCase {
    const char* name;
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> expectedFirst;
    std::vector<double> expectedSecond;
};

class NormaliseArchive : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseArchive, RescalesBothObjectivesOrLeavesTheArchiveAlone) {
    const NormaliseCase& c = GetParam();
    auto archive = individualsOf(c.first, c.second);
    normaliseArchive(archive);
    // Stops the test on a size mismatch, before the loop indexes the expected columns.
    ASSERT_EQ(archive.size(), c.expectedFirst.size());
    for (std::size_t i = 0; i < archive.size(); ++i) {
        EXPECT_DOUBLE_EQ(archive[i].firstObjectiveValue(), c.expectedFirst[i]) << "member " << i;
        EXPECT_DOUBLE_EQ(archive[i].secondObjectiveValue(), c.expectedSecond[i]) << "member " << i;
    }
}

// In the scaling row, 0.5 becomes (0.5 - 0.2) / 0.6 = 0.5 and 20 becomes (20 - 10) / 30 = 1/3.
// Both spans must exceed 0.001: a second span of 0.0005 leaves even a first span of 10 unscaled.
INSTANTIATE_TEST_SUITE_P(
    Table, NormaliseArchive,
    ::testing::Values(
        NormaliseCase{"Empty", {}, {}, {}, {}},
        NormaliseCase{
            "MinMaxScaling", {0.2, 0.5, 0.8}, {10, 20, 40}, {0, 0.5, 1}, {0, 1.0 / 3.0, 1}},
        NormaliseCase{"OneMemberHasNoSpan", {0.4}, {7}, {0.4}, {7}},
        NormaliseCase{
            "FirstSpanOfExactlyAThousandthIsKept", {0.0, 0.001}, {5, 0}, {0.0, 0.001}, {5, 0}},
        NormaliseCase{
            "SecondSpanTooSmallKeepsBoth", {0, 10}, {0.5, 0.5005}, {0, 10}, {0.5, 0.5005}},
        NormaliseCase{"SpanJustAboveAThousandthIsScaled", {0.0, 0.0011}, {1, 0}, {0, 1}, {1, 0}},
        // The minimum search starts at 1.0e10, so values above it scale from
        // the seed: (2e10 - 1e10) / (3e10 - 1e10) = 0.5.
        NormaliseCase{"ValuesAboveTheSeedScaleFromIt", {2e10, 3e10}, {1, 0}, {0.5, 1}, {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both spans are 1, so rescaling does take place; the genes, which hold each member's id, show
// that members keep their contents and their order.
TEST(NormaliseArchive, ChangesOnlyTheObjectiveValues) {
    auto archive = individualsOf({0, 1}, {1, 0});
    normaliseArchive(archive);
    EXPECT_EQ(archive[0].genes(), std::vector<int>{0});
    EXPECT_EQ(archive[1].genes(), std::vector<int>{1});
}

}  // namespace
}  // namespace commpare
