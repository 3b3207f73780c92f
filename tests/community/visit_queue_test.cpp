#include "community/visit_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

#include "community/random.h"

namespace commpare {
namespace {

// Everything the queue tells, against the plain queue: the count, each
// place from the head on (and -1 past the last), and which nodes wait.
void expectSame(const VisitQueue& queue, const std::deque<int>& plain, int n) {
    ASSERT_EQ(queue.size(), plain.size());
    ASSERT_EQ(queue.empty(), plain.empty());
    for (std::size_t k = 0; k <= static_cast<std::size_t>(n); ++k) {
        ASSERT_EQ(queue.ahead(k), k < plain.size() ? plain[k] : -1) << "k " << k;
    }
    std::vector<bool> waits(static_cast<std::size_t>(n), false);
    for (const int v : plain) {
        waits[static_cast<std::size_t>(v)] = true;
    }
    for (int v = 0; v < n; ++v) {
        ASSERT_EQ(queue.waiting(v), waits[static_cast<std::size_t>(v)]) << "node " << v;
    }
}

// n = 4 from the order 2 0 3 1: two visits free the ring's first places,
// and the pushes after the fourth place go round to them.
TEST(VisitQueue, PushesPastTheRingsEndGoRoundToItsStart) {
    VisitQueueMemory memory;
    const std::vector<int> order = {2, 0, 3, 1};
    VisitQueue queue(order, memory);
    expectSame(queue, {2, 0, 3, 1}, 4);
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop(), 0);
    expectSame(queue, {3, 1}, 4);
    queue.push(0);
    queue.push(2);
    expectSame(queue, {3, 1, 0, 2}, 4);
    EXPECT_EQ(memory.places, (std::vector<int>{0, 2, 3, 1}));
    for (const int v : {3, 1, 0}) {
        EXPECT_EQ(queue.pop(), v);
    }
    queue.push(1);
    queue.push(3);
    expectSame(queue, {2, 1, 3}, 4);
    EXPECT_EQ(memory.places, (std::vector<int>{0, 2, 1, 3}));
}

// Rounds of drawn pushes and pops, as the visits make them: a node offered
// while it waits is not pushed again. Each round fills its ring and drains
// it several times, so the head goes round it again and again; the memory
// is reused across rounds of larger and smaller n, as the optimiser's
// levels reuse it.
TEST(VisitQueue, KeepsTheOrderOfAPlainQueueWithEachNodeWaitingOnce) {
    RandomSource random(41);
    VisitQueueMemory memory;
    for (const int n : {1, 2, 3, 7, 16, 5, 64, 1, 33, 9}) {
        std::vector<int> order;
        drawPermutation(n, random, order);
        VisitQueue queue(order, memory);
        std::deque<int> plain(order.begin(), order.end());
        expectSame(queue, plain, n);
        int pops = 0;
        int fills = 0;
        int drains = 0;
        bool filling = false;  // it starts full
        for (int step = 0; step < 40 * n + 40; ++step) {
            if (filling && plain.size() == static_cast<std::size_t>(n)) {
                filling = false;
                ++fills;
            } else if (!filling && plain.empty()) {
                filling = true;
                ++drains;
            }
            // Mostly pushes while filling, mostly pops while draining.
            const bool pop = !plain.empty() && drawBelow(random, 10) < (filling ? 2 : 8);
            if (pop) {
                ASSERT_EQ(queue.pop(), plain.front());
                plain.pop_front();
                ++pops;
            } else {
                // Any node, or one that is not waiting (so that the ring fills).
                std::vector<int> idle;
                for (int w = 0; w < n; ++w) {
                    if (std::find(plain.begin(), plain.end(), w) == plain.end()) {
                        idle.push_back(w);
                    }
                }
                const int v = idle.empty() || drawBelow(random, 2) == 0
                                  ? drawBelow(random, n)
                                  : idle[static_cast<std::size_t>(
                                        drawBelow(random, static_cast<int>(idle.size())))];
                if (std::find(idle.begin(), idle.end(), v) == idle.end()) {
                    continue;
                }
                queue.push(v);
                plain.push_back(v);
            }
            expectSame(queue, plain, n);
        }
        EXPECT_GE(fills, 2) << "n " << n;
        EXPECT_GE(drains, 2) << "n " << n;
        EXPECT_GE(pops, 3 * n) << "n " << n;
    }
}

}  // namespace
}  // namespace commpare
