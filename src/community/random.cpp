/*
 * Builds bounded draws and random node orders from the generator's 15-bit draws.
 */
#include "community/random.h"

#include <cassert>
#include <utility>

namespace commpare {

int drawBelow(RandomSource& random, int bound) {
    assert(bound >= 1);
    if (bound <= 32768) {
        return random.rand() % bound;
    }
    // Separate statements fix which draw is the high half; the joined value stays below 2^30 and
    // so is never negative.
    const int high = random.rand();
    const int low = random.rand();
    return ((high << 15) | low) % bound;
}

void drawPermutation(int n, RandomSource& random, std::vector<int>& order) {
    order.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        order[i] = i;
    }
    for (int i = n - 1; i >= 1; --i) {
        std::swap(order[i], order[drawBelow(random, i + 1)]);
    }
}

}  // namespace commpare
