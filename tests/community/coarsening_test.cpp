#include "community/coarsening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "support/network_lists.h"

namespace commpare {
namespace {

using testing_support::undirectedNetwork;

// `count` 5-cliques in a ring, each joined to the next by one edge, except
// that cliques 0 and 1 are joined by `strong` edges.
Network ringOfCliques(int count, int strong) {
    std::vector<std::pair<int, int>> edges;
    for (int c = 0; c < count; ++c) {
        for (int u = 0; u < 5; ++u) {
            for (int v = u + 1; v < 5; ++v) {
                edges.emplace_back(5 * c + u, 5 * c + v);
            }
        }
        const int next = (c + 1) % count;
        for (int k = 0; k < (c == 0 ? strong : 1); ++k) {
            edges.emplace_back(5 * c + k, 5 * next + k);
        }
    }
    return undirectedNetwork(5 * count, edges);
}

int countOf(const std::vector<int>& labels) {
    return *std::max_element(labels.begin(), labels.end()) + 1;
}

// Each coarser partition joins whole communities of the one before, stays
// at or below its target count, numbers labels in order of first node, and
// the strongest relative link is joined first.
TEST(CoarsenPartition, MergesWholeCommunitiesDownToEachTarget) {
    const Network network = ringOfCliques(16, 3);
    std::vector<int> cliques(80);
    for (int v = 0; v < 80; ++v) {
        cliques[v] = v / 5;
    }
    std::vector<std::vector<int>> coarser;
    coarsenPartition(network, cliques, std::sqrt(2.0), 10, coarser);
    ASSERT_FALSE(coarser.empty());
    EXPECT_EQ(coarser[0][0], coarser[0][5]) << "cliques 0 and 1 share three links";
    std::vector<int> previous = cliques;
    int target = 0;
    for (const std::vector<int>& labels : coarser) {
        target = std::min(countOf(previous) - 1,
                          static_cast<int>(std::ceil(countOf(previous) / std::sqrt(2.0))));
        EXPECT_LE(countOf(labels), target);
        int next = 0;
        for (int v = 0; v < 80; ++v) {
            ASSERT_LE(labels[v], next);
            next = std::max(next, labels[v] + 1);
            for (int w = 0; w < 80; ++w) {
                if (previous[v] == previous[w]) {
                    ASSERT_EQ(labels[v], labels[w]) << "a community was cut";
                }
            }
        }
        previous = labels;
    }
    EXPECT_EQ(countOf(coarser.back()), 1) << "a ring joins down to one community";
    EXPECT_LE(coarser.size(), 10u);
}

TEST(CoarsenPartition, StopsWhenNoLinkedPairIsLeftOrAfterItsSteps) {
    // Two separate triangles: one round joins nothing.
    const Network apart = undirectedNetwork(6, {{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}});
    std::vector<std::vector<int>> coarser;
    coarsenPartition(apart, std::vector<int>{0, 0, 0, 1, 1, 1}, std::sqrt(2.0), 5, coarser);
    EXPECT_TRUE(coarser.empty());
    const Network ring = ringOfCliques(16, 1);
    std::vector<int> cliques(80);
    for (int v = 0; v < 80; ++v) {
        cliques[v] = v / 5;
    }
    coarsenPartition(ring, cliques, 2.0, 2, coarser);
    ASSERT_EQ(coarser.size(), 2u);
    EXPECT_EQ(countOf(coarser[0]), 8);
    EXPECT_EQ(countOf(coarser[1]), 4);
}

// More components than the first target: the joins run out of linked pairs
// before reaching it, and the partition of one community per component is
// still kept, as the coarsest there is.
TEST(CoarsenPartition, KeepsOneCommunityPerComponentBelowAnUnreachableTarget) {
    // Three components of two triangles each, joined by one edge.
    std::vector<std::pair<int, int>> edges;
    for (int t = 0; t < 6; ++t) {
        edges.insert(edges.end(), {{3 * t, 3 * t + 1}, {3 * t + 1, 3 * t + 2}, {3 * t, 3 * t + 2}});
    }
    edges.insert(edges.end(), {{2, 3}, {8, 9}, {14, 15}});
    const Network network = undirectedNetwork(18, edges);
    std::vector<int> triangles(18);
    for (int v = 0; v < 18; ++v) {
        triangles[v] = v / 3;
    }
    std::vector<std::vector<int>> coarser;
    coarsenPartition(network, triangles, 4.0, 5, coarser);  // first target: 2
    ASSERT_EQ(coarser.size(), 1u);
    EXPECT_EQ(coarser[0], (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
}

}  // namespace
}  // namespace commpare
