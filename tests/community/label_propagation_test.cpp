/*
 * Tests label propagation and the random draws behind it. Small networks are built from edge lists
 * and propagated with seeded generators, and the labels are checked against known groups or by
 * isStable, which recomputes the scores from the final labels. The runs within a test share one
 * workspace, so nothing left by one run may show in the next. Repeatability rests on the
 * generator: equal seeds must give equal draws and so equal labels.
 */
#include "community/label_propagation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/network_lists.h"

namespace commpare {
namespace {

using testing_support::undirectedNetwork;

// Cliques of the given sizes on consecutive nodes, plus extra edges.
Network cliques(const std::vector<int>& sizes, std::vector<std::pair<int, int>> extra = {}) {
    // `n` is the first node of the current clique: sizes {5, 3} give nodes 0 to 4, then 5 to 7.
    // Clique links are appended to `extra`, which is this function's own copy.
    int n = 0;
    for (const int size : sizes) {
        for (int u = n; u < n + size; ++u) {
            for (int v = u + 1; v < n + size; ++v) {
                extra.emplace_back(u, v);
            }
        }
        n += size;
    }
    return undirectedNetwork(n, extra);
}

TEST(DrawBelow, StaysBelowTheBoundAndReachesBeyondOneDraw) {
    RandomSource random(7);
    int largest = 0;
    for (int t = 0; t < 2000; ++t) {
        for (const int bound : {1, 2, 3, 32768, 100000}) {
            const int r = drawBelow(random, bound);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, bound);
            if (bound == 100000) {
                largest = std::max(largest, r);
            }
        }
    }
    // About two in three even draws below 100000 lie above 32767, so 2000 of them pass it unless
    // results are held to 15 bits.
    EXPECT_GT(largest, 32767);
    // One draw below 32768, two above.
    RandomSource one(3);
    drawBelow(one, 32768);
    // The state reveals how often the generator was used: it must match one with the same seed
    // advanced by hand. 32768 is the last bound served by one draw, 32769 already takes two.
    EXPECT_EQ(one.state(), [] {
        RandomSource r(3);
        r.rand();
        return r.state();
    }());
    RandomSource two(3);
    drawBelow(two, 32769);
    EXPECT_EQ(two.state(), [] {
        RandomSource r(3);
        r.rand();
        r.rand();
        return r.state();
    }());
}

TEST(DrawPermutation, IsAPermutationFixedBySeed) {
    for (const int n : {0, 1, 2, 10, 1000}) {
        RandomSource a(5);
        RandomSource b(5);
        std::vector<int> first;
        std::vector<int> second;
        drawPermutation(n, a, first);
        drawPermutation(n, b, second);
        EXPECT_EQ(first, second);
        std::vector<int> sorted = first;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(sorted[i], i);
        }
    }
}

// True when every node's label scores best among its own and its
// neighbours' labels (the state label propagation stops in).
bool isStable(const Network& network, const std::vector<int>& labels, double resolution) {
    const int n = network.nodeCount();
    // Labels index this table, so they must lie in 0..n-1.
    std::vector<long long> labelDegree(static_cast<std::size_t>(n), 0);
    for (int v = 0; v < n; ++v) {
        labelDegree[labels[v]] += network.degree(v);
    }
    const double entries = network.edgeCount();
    for (int v = 0; v < n; ++v) {
        const int k = network.degree(v);
        auto score = [&](int label) {
            int w = 0;
            for (const int x : network.neighbours(v)) {
                w += labels[x] == label ? 1 : 0;
            }
            // The node's own degree is left out of its current label's sum. In a 5-clique with one
            // label the sum is 20, and each node of degree 4 sees 16.
            const long long others = labelDegree[label] - (label == labels[v] ? k : 0);
            return w - resolution / entries * k * static_cast<double>(others);
        };
        const double own = score(labels[v]);
        for (const int x : network.neighbours(v)) {
            // Only a strictly higher score breaks stability; a tie with the own label does not.
            if (score(labels[x]) > own) {
                return false;
            }
        }
    }
    return true;
}

TEST(LabelPropagation, SeparateCliquesEachEndWithOneLabel) {
    const Network network = cliques({5, 3, 8, 2, 1});
    LabelPropagationWorkspace workspace;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        for (const double resolution : {0.0, 1.0}) {
            RandomSource random(seed);
            std::vector<int> labels;
            labelPropagation(network, resolution, 50, random, labels, workspace);
            // Running sums of the clique sizes, closed by the node count 19, so group g covers
            // groupStart[g] up to but not including groupStart[g + 1].
            const std::vector<int> groupStart{0, 5, 8, 16, 18, 19};
            std::set<int> seen;
            for (std::size_t g = 0; g + 1 < groupStart.size(); ++g) {
                for (int v = groupStart[g]; v < groupStart[g + 1]; ++v) {
                    EXPECT_EQ(labels[v], labels[groupStart[g]])
                        << "seed " << seed << ", node " << v;
                }
                seen.insert(labels[groupStart[g]]);
            }
            EXPECT_EQ(seen.size(), 5u);
            EXPECT_TRUE(isStable(network, labels, resolution));
        }
    }
}

TEST(LabelPropagation, AResolutionKeepsCliquesApartAcrossABridge) {
    //  K6 on 0..5 and K6 on 6..11, joined by the link 5 - 6.
    const Network network = cliques({6, 6}, {{5, 6}});
    LabelPropagationWorkspace workspace;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        RandomSource random(seed);
        std::vector<int> labels;
        // Once the cliques are settled, node 5 scores 5 - 6 * 25 / 62 = 2.6 for its own label and
        // 1 - 6 * 31 / 62 = -2 for the other, with 62 the 31 links counted from both ends.
        labelPropagation(network, 1.0, 50, random, labels, workspace);
        for (int v = 0; v < 12; ++v) {
            EXPECT_EQ(labels[v], labels[v < 6 ? 0 : 6]) << "seed " << seed << ", node " << v;
        }
        EXPECT_NE(labels[0], labels[6]) << "seed " << seed;
    }
}

TEST(LabelPropagation, StopsStableAndRepeatsForASeed) {
    RandomSource source(11);
    std::vector<std::pair<int, int>> edges;
    const int n = 200;
    for (int u = 0; u < n; ++u) {
        for (int v = u + 1; v < n; ++v) {
            // Four groups of 50 nodes: a pair is linked with a chance of about 15% inside a group
            // and 0.8% across groups.
            if (source.rand() % 1000 < (u / 50 == v / 50 ? 150 : 8)) {
                edges.emplace_back(u, v);
            }
        }
    }
    const Network network = undirectedNetwork(n, edges);
    LabelPropagationWorkspace workspace;
    for (const double resolution : {0.0, 0.5, 2.0}) {
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            RandomSource a(seed);
            RandomSource b(seed);
            std::vector<int> first;
            std::vector<int> second;
            // The large sweep limit leaves room for the propagation to settle; a run cut short by
            // its limit need not be stable.
            labelPropagation(network, resolution, 1000, a, first, workspace);
            labelPropagation(network, resolution, 1000, b, second, workspace);
            EXPECT_EQ(first, second);
            EXPECT_TRUE(isStable(network, first, resolution)) << "resolution " << resolution;
        }
    }
}

TEST(LabelPropagation, OneSweepAtMostWhenAskedAndNothingWithoutLinks) {
    const Network empty = undirectedNetwork(4, {});
    LabelPropagationWorkspace workspace;
    RandomSource random(2);
    std::vector<int> labels;
    labelPropagation(empty, 1.0, 10, random, labels, workspace);
    EXPECT_EQ(labels, (std::vector<int>{0, 1, 2, 3}));

    // A path 0 - 1 - 2 - ... - 9: with no sweep every node keeps its own label.
    std::vector<std::pair<int, int>> path;
    for (int v = 0; v + 1 < 10; ++v) {
        path.emplace_back(v, v + 1);
    }
    // The same `labels` and workspace go from 4 nodes to 10, so the call must resize and refill
    // them even when no sweep is allowed.
    labelPropagation(undirectedNetwork(10, path), 0.0, 0, random, labels, workspace);
    for (int v = 0; v < 10; ++v) {
        EXPECT_EQ(labels[v], v);
    }
}

}  // namespace
}  // namespace commpare
