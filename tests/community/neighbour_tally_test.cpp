#include "community/neighbour_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "community/label_propagation.h"
#include "community/random.h"

namespace commpare {
namespace {

// A label propagation cell with its total, or the plain link weight.
template <typename Cell>
class NeighbourTallyTest : public testing::Test {};
using Cells = testing::Types<LinkTally, EntryTally, WeightTally>;
TYPED_TEST_SUITE(NeighbourTallyTest, Cells);

template <typename Cell>
constexpr bool kHasTotal = !std::is_same_v<Cell, LinkTally>;

// The tally from its definition: each group's summed share, the groups in
// order of first link.
struct PlainTally {
    std::vector<std::pair<int, double>> sums;
    void add(int group, double share) {
        const auto found = std::find_if(sums.begin(), sums.end(),
                                        [group](const auto& sum) { return sum.first == group; });
        if (found == sums.end()) {
            sums.emplace_back(group, share);
        } else {
            found->second += share;
        }
    }
};

// Rounds of links drawn among few or many groups, some rounds touching
// every group and then adding more (the list's end is written on every
// link), counted in one to three calls of add before a clear. Whole shares
// sum exactly as int and double. A cell's total stays as it was set.
TYPED_TEST(NeighbourTallyTest, CountsEachGroupOnceInOrderOfFirstLinkAndClearsOnlyTallies) {
    using Cell = TypeParam;
    RandomSource random(17);
    NeighbourTally<Cell> tally;
    for (int round = 0; round < 60; ++round) {
        const int groups = 1 + static_cast<int>(random.rand() % (round % 3 == 0 ? 4 : 50));
        tally.fit(groups);
        if constexpr (kHasTotal<Cell>) {
            for (int g = 0; g < groups; ++g) {
                tally.cells[g].total = 7 * g + 1;
            }
        }
        PlainTally plain;
        const bool everyGroup = round % 4 == 1;
        const int calls = 1 + round % 3;
        for (int call = 0; call < calls; ++call) {
            std::vector<std::pair<int, int>> links;
            if (everyGroup && call == 0) {
                for (int g = groups - 1; g >= 0; --g) {
                    links.emplace_back(g, 1);
                }
            }
            const int drawn = static_cast<int>(random.rand() % 40);
            for (int l = 0; l < drawn; ++l) {
                links.emplace_back(static_cast<int>(random.rand() % groups),
                                   1 + static_cast<int>(random.rand() % 3));
            }
            tally.add([&](auto&& share) {
                for (const auto& [group, weight] : links) {
                    share(group, weight);
                }
            });
            for (const auto& [group, weight] : links) {
                plain.add(group, weight);
            }
        }
        const std::span<const int> touched = tally.touched();
        ASSERT_EQ(touched.size(), plain.sums.size()) << "round " << round;
        for (std::size_t t = 0; t < touched.size(); ++t) {
            EXPECT_EQ(touched[t], plain.sums[t].first) << "round " << round << ", place " << t;
            EXPECT_EQ(static_cast<double>(tally[touched[t]]), plain.sums[t].second)
                << "round " << round << ", group " << touched[t];
        }
        tally.clear();
        EXPECT_TRUE(tally.touched().empty()) << "round " << round;
        for (int g = 0; g < groups; ++g) {
            ASSERT_EQ(tally[g], 0) << "round " << round << ", group " << g;
            if constexpr (kHasTotal<Cell>) {
                ASSERT_EQ(tally.cells[g].total, 7 * g + 1) << "round " << round << ", group " << g;
            }
        }
    }
}

}  // namespace
}  // namespace commpare
