// After a first evaluation has sized the evaluator's buffers, evaluating
// again allocates nothing. Counts every operator new of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "objective_test_support.h"
#include "objectives/objectives.h"
#include "random_cases.h"

namespace {
// Atomic, so that allocations made on other threads are counted correctly too.
std::atomic<long> allocationCount{0};
}  // namespace

// Replaces the global operator for the whole program; the standard array form forwards to it, so
// both are counted.
void* operator new(std::size_t size) {
    ++allocationCount;
    // malloc(0) may return null, which would be mistaken for a failure here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The memory comes from malloc, so both delete forms must hand it to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace commpare {
namespace {

TEST(SteadyState, RepeatedEvaluationsAllocateNothing) {
    const auto cases = testing_support::randomCases(30, 99);
    // Together the pairs name each of the ids 1 to 11, 16 and 17 at least once.
    const ObjectiveId pairs[][2] = {{1, 8}, {9, 16}, {5, 10}, {17, 11}, {2, 3}, {4, 6}, {7, 9}};
    testing_support::CapturedOutput messages;
    ObjectiveEvaluator evaluator(messages.file());
    for (const auto& c : cases) {
        Individual individual = testing_support::individualWithGenes(c.genes);
        for (const auto& pair : pairs) {
            evaluator.evaluateObjectives(pair[0], pair[1], individual, c.network);
        }
        // Read after a warm-up on this very case, since a larger network may make the buffers
        // grow.
        const long before = allocationCount.load();
        for (const auto& pair : pairs) {
            evaluator.evaluateObjectives(pair[0], pair[1], individual, c.network);
            evaluator.evaluate(pair[0], individual, c.network);
        }
        EXPECT_EQ(allocationCount.load(), before) << c.description;
    }
}

}  // namespace
}  // namespace commpare
