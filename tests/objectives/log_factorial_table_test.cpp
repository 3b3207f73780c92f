#include "objectives/log_factorial_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "objective_test_support.h"
#include "objectives/scores.h"

namespace commpare {
namespace {

using testing_support::sameBits;

// ln(x!) for x = 0 .. last as the literal running sum.
std::vector<double> runningSums(std::int64_t last) {
    std::vector<double> sums{0.0};
    for (std::int64_t i = 1; i <= last; ++i) {
        sums.push_back(sums.back() + std::log(static_cast<double>(i)));
    }
    return sums;
}

// Whatever has been stored, and however it was grown, every value has the
// bits of the running sum. Small dense part and stride, so that look-ups
// cross into the checkpoints.
TEST(LogFactorialTable, EveryValueIsTheRunningSumHoweverTheTableGrew) {
    constexpr std::int64_t kLast = 300;
    const std::vector<double> expected = runningSums(kLast);
    const struct {
        const char* name;
        std::vector<std::int64_t> extensions;
    } growths[] = {
        {"never extended", {}},
        {"extended at once", {kLast}},
        {"within the dense part", {5, 15}},
        {"to the first checkpoint", {16}},
        {"step by step", {3, 17, 40, 41, 100, 250}},
    };
    for (const auto& growth : growths) {
        LogFactorialTable table(1000, 16, 8);
        for (std::int64_t largest : growth.extensions) {
            ASSERT_TRUE(table.extendTo(largest)) << growth.name;
        }
        for (std::int64_t x = 0; x <= kLast; ++x) {
            EXPECT_TRUE(sameBits(table.lnFactorial(x), expected[x]))
                << growth.name << ", x = " << x;
        }
    }
}

TEST(LogFactorialTable, ArgumentsBelowOneGiveZero) {
    LogFactorialTable table;
    ASSERT_TRUE(table.extendTo(10));
    for (std::int64_t x : {0, -1, -2, -1000}) {
        EXPECT_TRUE(sameBits(table.lnFactorial(x), 0.0)) << x;
    }
}

TEST(LogFactorialTable, RefusesToGrowPastItsCapacityAndStillAnswers) {
    LogFactorialTable table(10, 16, 8);
    EXPECT_TRUE(table.extendTo(9));
    EXPECT_EQ(table.storedSums(), 10u);
    EXPECT_FALSE(table.extendTo(10));
    EXPECT_EQ(table.storedSums(), 10u);
    EXPECT_EQ(table.refusals(), 0u);

    const std::vector<double> expected = runningSums(200);
    EXPECT_TRUE(sameBits(table.lnFactorial(9), expected[9]));
    EXPECT_EQ(table.refusals(), 0u);
    EXPECT_TRUE(sameBits(table.lnFactorial(200), expected[200]));
    EXPECT_TRUE(sameBits(table.lnFactorial(17), expected[17]));
    EXPECT_EQ(table.refusals(), 2u);
    EXPECT_EQ(table.storedSums(), 10u);
}

// Past 2^22 sums only every 4,096th is kept: 2^22 + 3 strides + 5 needs the
// dense part and four checkpoints, and look-ups on both sides of each
// boundary are still the running sum.
TEST(LogFactorialTable, KeepsEveryStridethSumPastTheDensePart) {
    constexpr std::int64_t kDense = LogFactorialTable::kDenseEntries;
    constexpr std::int64_t kStride = LogFactorialTable::kStride;
    constexpr std::int64_t kLast = kDense + 3 * kStride + 5;
    const std::vector<double> expected = runningSums(kLast);
    LogFactorialTable table;
    ASSERT_TRUE(table.extendTo(kLast));
    EXPECT_EQ(table.storedSums(), static_cast<std::size_t>(kDense + 4));
    for (std::int64_t x : {kDense - 1, kDense, kDense + 1, kDense + kStride - 1, kDense + kStride,
                           kDense + 2 * kStride + 7, kLast}) {
        EXPECT_TRUE(sameBits(table.lnFactorial(x), expected[x])) << x;
    }
}

// The products of community sizes that id 9 forms pass 2^31 from 46,342
// members on (s(s - 1)) and for two communities of 50,000 (s_j s_c).
TEST(NodePairs, LargeCommunitiesAreCountedIn64Bits) {
    EXPECT_EQ(nodePairsWithin(46342), std::int64_t{1073767311});
    EXPECT_EQ(nodePairsWithin(100000), std::int64_t{4999950000});
    EXPECT_EQ(nodePairsBetween(50000, 50000), std::int64_t{2500000000});
    EXPECT_EQ(nodePairsWithin(1), 0);
}

}  // namespace
}  // namespace commpare
