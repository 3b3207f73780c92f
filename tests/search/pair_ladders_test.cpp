#include "search/pair_ladders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "community/random.h"
#include "model/decoded_partition.h"
#include "objectives/objectives.h"
#include "support/grouped_network.h"
#include "support/network_lists.h"

namespace commpare {
namespace {

using testing_support::groupedNetwork;
using testing_support::undirectedNetwork;

int countOf(const std::vector<int>& labels) {
    return *std::max_element(labels.begin(), labels.end()) + 1;
}

// The totals of every label's community, recomputed from the definitions;
// labels that no node holds give communities of size 0.
std::vector<CommunityTotals> plainTotals(const Network& network, const std::vector<int>& labels) {
    std::vector<CommunityTotals> totals(static_cast<std::size_t>(countOf(labels)));
    for (int v = 0; v < network.nodeCount(); ++v) {
        CommunityTotals& c = totals[static_cast<std::size_t>(labels[v])];
        c.size += 1;
        for (int k = 0; k < network.degree(v); ++k) {
            const double w = network.weighted() ? network.weights(v)[k] : 1.0;
            c.volume += w;
            if (labels[network.neighbour(v, k)] == labels[v]) {
                c.inside += w;
            }
        }
    }
    return totals;
}

LadderScale scaleOf(const Network& network) {
    LadderScale scale{static_cast<double>(network.nodeCount()), 0.0};
    for (int v = 0; v < network.nodeCount(); ++v) {
        scale.total += network.weighted() ? network.strength(v) : network.degree(v);
    }
    return scale;
}

double plainSum(ObjectiveId id, const Network& network, const std::vector<int>& labels) {
    double sum = 0;
    for (const CommunityTotals& c : plainTotals(network, labels)) {
        sum += c.size > 0 ? communityTerm(id, c, scaleOf(network)) : 0.0;
    }
    return sum;
}

// For the objectives that are sums of community terms read from totals, the
// terms add up to the objective itself (objective 8 less its constant 1).
TEST(CommunityTerm, TermsAddUpToTheObjectivesThatAreSumsOfThem) {
    RandomSource random(5);
    const Network network = groupedNetwork(60, 12, 40, 30, false, random);
    ObjectiveEvaluator evaluator;
    for (int trial = 0; trial < 8; ++trial) {
        std::vector<int> labels(60);
        const int k = 1 + trial * 3;
        for (int v = 0; v < 60; ++v) {
            labels[v] = trial % 2 == 0 ? v / 12 % k : static_cast<int>(random.rand() % k);
        }
        DecodedPartition partition;
        partition.assignLabels(labels);
        // assignLabels renumbers by first node; the totals need 0 .. k - 1 too.
        std::vector<int> compact = partition.labels;
        for (ObjectiveId id : {1, 2, 3, 4, 8, 11, 16, 17}) {
            const double expected =
                evaluator.evaluate(id, partition, network) - (id == 8 ? 1.0 : 0.0);
            EXPECT_NEAR(plainSum(id, network, compact), expected, 1e-9 * (1 + std::abs(expected)))
                << "objective " << id << ", trial " << trial;
        }
    }
}

// The plain ladder: at each step every linked pair is tried and the one of
// least change joins, the change computed from totals recounted from the
// labels.
std::vector<std::vector<int>> plainLadder(const Network& network, std::vector<int> labels,
                                          ObjectiveId first, ObjectiveId second, double weight) {
    const LadderScale scale = scaleOf(network);
    auto spanOf = [&](ObjectiveId id) {
        const double whole = communityTerm(id, {scale.nodes, scale.total, scale.total}, scale);
        const double span = std::abs(plainSum(id, network, labels) - whole);
        return span > 0 ? span : 1.0;
    };
    const double a = weight / spanOf(first);
    const double b = (1 - weight) / spanOf(second);
    std::vector<std::vector<int>> ladder;
    for (;;) {
        double best = std::numeric_limits<double>::infinity();
        std::pair<int, int> join{-1, -1};
        std::set<std::pair<int, int>> seen;
        for (int v = 0; v < network.nodeCount(); ++v) {
            for (int w : network.neighbours(v)) {
                const int c = std::min(labels[v], labels[w]);
                const int d = std::max(labels[v], labels[w]);
                if (c == d || !seen.insert({c, d}).second) {
                    continue;
                }
                std::vector<int> joined = labels;
                for (int& label : joined) {
                    if (label == d) {
                        label = c;
                    }
                }
                auto change = [&](ObjectiveId id) {
                    return plainSum(id, network, joined) - plainSum(id, network, labels);
                };
                const double x = a * change(first) + b * change(second);
                if (x < best) {
                    best = x;
                    join = {c, d};
                }
            }
        }
        if (join.first < 0) {
            return ladder;
        }
        for (int& label : labels) {
            if (label == join.second) {
                label = join.first;
            }
        }
        // numbered by first node, as the ladder records them
        std::vector<int> renamed(labels.size(), -1);
        std::vector<int> numbered(labels.size());
        int next = 0;
        for (std::size_t v = 0; v < labels.size(); ++v) {
            int& name = renamed[static_cast<std::size_t>(labels[v])];
            if (name < 0) {
                name = next++;
            }
            numbered[v] = name;
        }
        labels = numbered;
        ladder.push_back(labels);
    }
}

// On networks whose weights make ties unlikely, every step of the ladder is
// the join of least change among all linked pairs, for several pairs of
// objectives and weights; the ladder ends at one community per component.
TEST(MergeLadder, EachJoinIsTheOneOfLeastChange) {
    RandomSource random(11);
    const Network grouped = groupedNetwork(24, 6, 50, 60, true, random);
    // Weights of many digits: no two changes tie.
    std::vector<double> weights = grouped.weightList();
    for (std::size_t e = 0; e < weights.size(); ++e) {
        weights[e] = 0;
    }
    std::vector<int> offsets = grouped.offsets();
    std::vector<int> neighbours = grouped.neighbourList();
    for (int v = 0; v < grouped.nodeCount(); ++v) {
        for (int k = 0; k < grouped.degree(v); ++k) {
            const int w = grouped.neighbour(v, k);
            // the same both ways: a function of the pair
            const int lo = std::min(v, w);
            const int hi = std::max(v, w);
            weights[static_cast<std::size_t>(offsets[v] + k)] =
                1.0 + std::fmod(std::sqrt(2.0) * (lo * 31 + hi * 7), 1.0);
        }
    }
    const Network network(offsets, neighbours, weights);
    struct Case {
        ObjectiveId first;
        ObjectiveId second;
        double weight;
    };
    for (const Case& c : {Case{1, 3, 1.0}, Case{16, 17, 0.5}, Case{10, 4, 0.0}, Case{2, 11, 0.5},
                          Case{5, 8, 0.5}}) {
        std::vector<int> alone(24);
        for (int v = 0; v < 24; ++v) {
            alone[v] = v;
        }
        std::vector<std::vector<int>> ladder;
        mergeLadder(network, alone, c.first, c.second, c.weight, {24, 1.08}, ladder);
        const auto expected = plainLadder(network, alone, c.first, c.second, c.weight);
        ASSERT_EQ(ladder.size(), expected.size()) << c.first << "-" << c.second;
        for (std::size_t i = 0; i < ladder.size(); ++i) {
            EXPECT_EQ(ladder[i], expected[i]) << c.first << "-" << c.second << " step " << i;
        }
        EXPECT_EQ(countOf(ladder.back()), 1);
    }
}

// A network of two components: the ladder stops at one community per
// component and records that partition even when it is not a kept level.
TEST(MergeLadder, StopsAtOneCommunityPerComponent) {
    const Network network =
        undirectedNetwork(7, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 6}, {6, 3}});
    std::vector<int> alone{0, 1, 2, 3, 4, 5, 6};
    std::vector<std::vector<int>> ladder;
    mergeLadder(network, alone, 1, 17, 0.5, {1, 100.0}, ladder);
    ASSERT_EQ(ladder.size(), 1u);
    EXPECT_EQ(ladder.back(), (std::vector<int>{0, 0, 0, 1, 1, 1, 1}));
}

// Groups hanging by one link are cut off first, the weakest first, and the
// rest stays one label.
//
//   0-1-2-3 clique (a 4-clique) -- 4 -- 5-6 (5-6-7 triangle)      8 - 9 (on 3)
TEST(CutOffLadder, CutsTheWeakestGroupsOffFirst) {
    const Network network = undirectedNetwork(10, {{0, 1},
                                                   {0, 2},
                                                   {0, 3},
                                                   {1, 2},
                                                   {1, 3},
                                                   {2, 3},
                                                   {3, 4},
                                                   {4, 5},
                                                   {5, 6},
                                                   {6, 7},
                                                   {7, 5},
                                                   {3, 8},
                                                   {8, 9}});
    // communities: the clique with 4, the triangle, the pair 8-9
    const std::vector<int> labels{0, 0, 0, 0, 0, 1, 1, 1, 2, 2};
    std::vector<std::vector<int>> out;
    cutOffLadder(network, labels, 5, out);
    ASSERT_EQ(out.size(), 2u) << "the largest community is never cut off";
    // triangle: cut 1 of volume 7; pair: cut 1 of volume 3
    EXPECT_EQ(out[0], (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(out[1], (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 2, 2}));
}

}  // namespace
}  // namespace commpare
