#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "community/random.h"

namespace commpare {
namespace {

TEST(TieDraw, AHeldLabelWinsItsTiesAndTiesAreDrawnEvenly) {
    RandomSource random(12);
    // The held label 7 keeps its place against equal scores and draws nothing.
    TieDraw<int> held = TieDraw<int>::holding(7, 3);
    const std::uint32_t before = random.state();
    held.offer(1, 3, random);
    held.offer(2, 2, random);
    EXPECT_EQ(held.chosen(), 7);
    EXPECT_EQ(random.state(), before);
    // Beaten, it no longer holds: later ties with the new best are drawn.
    held.offer(4, 5, random);
    EXPECT_EQ(held.chosen(), 4);
    EXPECT_EQ(held.best(), 5);

    // Three tied labels after a lower one: each chosen about a third of the time.
    std::array<int, 3> wins{};
    for (int t = 0; t < 3000; ++t) {
        TieDraw<double> draw = TieDraw<double>::from(-1, 0.0);
        draw.offer(9, 1.0, random);
        for (const int label : {0, 1, 2}) {
            draw.offer(label, 2.0, random);
        }
        ASSERT_GE(draw.chosen(), 0);
        ASSERT_LE(draw.chosen(), 2);
        ++wins[static_cast<std::size_t>(draw.chosen())];
    }
    for (const int w : wins) {
        EXPECT_NEAR(w, 1000, 120);
    }
    // Nothing reaches the floor: the starting label stays.
    TieDraw<double> none = TieDraw<double>::from(-1, 0.0);
    none.offer(3, -1.0, random);
    EXPECT_EQ(none.chosen(), -1);
}

}  // namespace
}  // namespace commpare
