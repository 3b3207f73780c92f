/*
 * Pins the random source to exact numbers: the sequence after seed 1, the spread of randomInt and
 * randomUnit over all 32768 draws, and the draws each call uses up. The spread is counted, not
 * sampled, by starting a fresh source from a state known to yield each draw. So any change in the
 * arithmetic or in draw consumption fails here.
 */
#include "community/random.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace commpare {
namespace {

TEST(RandomSource, DrawsTheKnownSequence) {
    RandomSource random(1);
    for (int expected : {41, 18467, 6334, 26500, 19169}) {
        EXPECT_EQ(random.rand(), expected);
    }
    random.seedRandom(1);
    EXPECT_EQ(random.rand(), 41);
}

// Tallies f over the 32768 possible draws.
template <typename F>
std::map<int, int> countOverAllDraws(F f) {
    std::map<int, int> counts;
    for (int r = 0; r < 32768; ++r) {
        ++counts[f(r)];
    }
    return counts;
}

TEST(RandomSource, RandomIntCountsOverEveryDraw) {
    // The generator's draws cover 0..32767; find a state giving each draw by
    // scanning, then check randomInt against the table of counts.
    std::array<std::uint32_t, 32768> stateFor{};
    // Kept apart from stateFor because state 0 is a valid entry there and cannot mark a gap.
    std::array<bool, 32768> seen{};
    int found = 0;
    // Ends only once every draw has turned up.
    for (std::uint32_t state = 0; found < 32768; ++state) {
        RandomSource probe(state);
        const int r = probe.rand();
        if (!seen[r]) {
            seen[r] = true;
            stateFor[r] = state;
            ++found;
        }
    }
    // The counts match r * b / 32767 truncated: for b = 3, draws 0..10922 give 0, and only r =
    // 32767 reaches 3.
    struct {
        int b;
        std::map<int, int> counts;
    } cases[] = {{0, {{0, 32768}}},
                 {1, {{0, 32767}, {1, 1}}},
                 {2, {{0, 16384}, {1, 16383}, {2, 1}}},
                 {3, {{0, 10923}, {1, 10922}, {2, 10922}, {3, 1}}},
                 {4, {{0, 8192}, {1, 8192}, {2, 8192}, {3, 8191}, {4, 1}}}};
    for (const auto& c : cases) {
        const auto counts = countOverAllDraws([&](int r) {
            RandomSource random(stateFor[r]);
            return random.randomInt(0, c.b);
        });
        EXPECT_EQ(counts, c.counts) << "randomInt(0, " << c.b << ")";
    }
    RandomSource top(stateFor[32767]);
    EXPECT_EQ(top.randomUnit(), 1.0);
    for (int r = 0; r < 32767; ++r) {
        RandomSource random(stateFor[r]);
        ASSERT_LT(random.randomUnit(), 1.0);
    }
}

TEST(RandomSource, EveryCallConsumesOneDraw) {
    RandomSource a(99);
    RandomSource b(99);
    // A range with one possible result must still advance the state, or later draws would shift.
    a.randomInt(0, 0);
    a.randomUnit();
    b.rand();
    b.rand();
    EXPECT_EQ(a.state(), b.state());
}

}  // namespace
}  // namespace commpare
