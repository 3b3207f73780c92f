#include "community/community_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "community/coarsening.h"
#include "community/random.h"
#include "support/grouped_network.h"
#include "support/network_lists.h"

namespace commpare {
namespace {

double entryWeight(const Network& network, int v, std::size_t j) {
    return network.weighted() ? network.weights(v)[j] : 1.0;
}

// Networks with and without weights (whole numbers, so that every sum is
// exact in any order), with and without groups, and a multigraph with
// self-loops and repeated entries.
std::vector<Network> networks() {
    RandomSource random(31);
    std::vector<Network> out;
    for (const bool weighted : {false, true}) {
        out.push_back(testing_support::groupedNetwork(60, 12, 40, 30, weighted, random));
        out.push_back(testing_support::groupedNetwork(150, 150, 3, 0, weighted, random));
    }
    std::vector<std::vector<int>> lists(40);
    for (int t = 0; t < 150; ++t) {
        const int u = random.rand() % 40;
        const int v = random.rand() % 5 == 0 ? u : random.rand() % 40;
        lists[u].push_back(v);
        if (u != v) {
            lists[v].push_back(u);
        }
    }
    out.push_back(testing_support::networkFromLists(lists));
    return out;
}

// Groups drawn at random among `count` ids, in no particular order.
std::vector<int> drawnGroups(int n, int count, RandomSource& random) {
    std::vector<int> group(static_cast<std::size_t>(n));
    for (int& g : group) {
        g = random.rand() % count;
    }
    return group;
}

// The community graph from its definition: group g's node is the number of
// distinct groups met before its first member; each row's targets in order
// of first link over the members in node order; weights summed in that
// order; links inside a group left out.
struct PlainGraph {
    std::vector<double> nodeWeights;
    std::vector<std::vector<std::pair<int, double>>> rows;
};

PlainGraph plainGraph(const Network& network, const std::vector<int>& group) {
    const int n = network.nodeCount();
    std::map<int, int> nodeOf;
    for (int v = 0; v < n; ++v) {
        nodeOf.emplace(group[v], 0);
    }
    std::vector<int> seen;
    for (int v = 0; v < n; ++v) {
        if (std::find(seen.begin(), seen.end(), group[v]) == seen.end()) {
            seen.push_back(group[v]);
        }
    }
    for (std::size_t a = 0; a < seen.size(); ++a) {
        nodeOf[seen[a]] = static_cast<int>(a);
    }
    PlainGraph graph;
    graph.nodeWeights.assign(seen.size(), 0.0);
    graph.rows.resize(seen.size());
    for (std::size_t a = 0; a < seen.size(); ++a) {
        for (int v = 0; v < n; ++v) {
            if (nodeOf[group[v]] != static_cast<int>(a)) {
                continue;
            }
            for (std::size_t j = 0; j < network.neighbours(v).size(); ++j) {
                graph.nodeWeights[a] += entryWeight(network, v, j);
                const int b = nodeOf[group[network.neighbours(v)[j]]];
                if (b == static_cast<int>(a)) {
                    continue;
                }
                auto& row = graph.rows[a];
                auto at = std::find_if(row.begin(), row.end(),
                                       [b](const auto& link) { return link.first == b; });
                if (at == row.end()) {
                    row.emplace_back(b, 0.0);
                    at = row.end() - 1;
                }
                at->second += entryWeight(network, v, j);
            }
        }
    }
    return graph;
}

void expectGraph(const CommunityGraph& graph, const PlainGraph& plain) {
    ASSERT_EQ(graph.nodeWeights, plain.nodeWeights);
    ASSERT_EQ(graph.offsets.size(), plain.rows.size() + 1);
    for (std::size_t a = 0; a < plain.rows.size(); ++a) {
        std::vector<std::pair<int, double>> row;
        for (int e = graph.offsets[a]; e < graph.offsets[a + 1]; ++e) {
            row.emplace_back(graph.targets[e], graph.weights[e]);
        }
        EXPECT_EQ(row, plain.rows[a]) << "node " << a;
    }
}

// One graph from the network, then a graph of that graph, each against the
// plain one of the network grouped by the composed groups.
TEST(CommunityGraph, MatchesItsDefinitionOverTwoLevels) {
    RandomSource random(8);
    CommunityGraphScratch scratch;
    NeighbourTally<> tally;
    for (const Network& network : networks()) {
        const int n = network.nodeCount();
        for (const int count : {1, 3, n / 4, n}) {
            const std::vector<int> group = drawnGroups(n, count, random);
            CommunityGraph first;
            const int nodes = communityGraph(NetworkLevel{network}, group, first, scratch, tally);
            expectGraph(first, plainGraph(network, group));
            ASSERT_EQ(nodes, static_cast<int>(first.nodeWeights.size()));
            std::vector<int> nodeOfMember(static_cast<std::size_t>(n));
            for (int v = 0; v < n; ++v) {
                nodeOfMember[v] = scratch.nodeOf[group[v]];
            }
            // The members listed under each node are its own, in node order.
            for (int a = 0; a < nodes; ++a) {
                for (int m = scratch.memberStart[a]; m < scratch.memberStart[a + 1]; ++m) {
                    ASSERT_EQ(nodeOfMember[scratch.members[m]], a);
                    if (m > scratch.memberStart[a]) {
                        ASSERT_LT(scratch.members[m - 1], scratch.members[m]);
                    }
                }
            }
            const std::vector<int> upper = drawnGroups(nodes, std::max(1, nodes / 3), random);
            CommunityGraph second;
            communityGraph(CommunityGraphLevel{first}, upper, second, scratch, tally);
            std::vector<int> composed(static_cast<std::size_t>(n));
            for (int v = 0; v < n; ++v) {
                composed[v] = upper[nodeOfMember[v]];
            }
            const PlainGraph plain = plainGraph(network, composed);
            // The composed grouping numbers its groups by first node too,
            // and whole weights sum exactly in either order; only the order
            // of each row may differ.
            ASSERT_EQ(second.nodeWeights, plain.nodeWeights);
            for (std::size_t a = 0; a < plain.rows.size(); ++a) {
                std::vector<std::pair<int, double>> row;
                for (int e = second.offsets[a]; e < second.offsets[a + 1]; ++e) {
                    row.emplace_back(second.targets[e], second.weights[e]);
                }
                std::vector<std::pair<int, double>> expected = plain.rows[a];
                std::sort(row.begin(), row.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(row, expected) << "node " << a;
            }
        }
    }
}

// Coarsening from its definition, everything recounted from the network in
// every round: the pairs' weights w(c, d) over the entries from c to d and
// the strengths K_c; pairs taken in descending w / (K_c K_d), ties by
// (c, d), while disjoint and until the target; the joined pair named by its
// smaller id and new ids in order of the smaller ids.
std::vector<std::vector<int>> plainCoarsening(const Network& network, std::vector<int> labels,
                                              double ratio, int steps) {
    const int n = network.nodeCount();
    int count = *std::max_element(labels.begin(), labels.end()) + 1;
    auto targetBelow = [ratio](int c) {
        return std::min(c - 1, static_cast<int>(std::ceil(c / ratio)));
    };
    int target = targetBelow(count);
    std::vector<std::vector<int>> coarser;
    int recorded = count;
    auto record = [&]() {
        std::vector<int> first(static_cast<std::size_t>(count), -1);
        std::vector<int> numbered(static_cast<std::size_t>(n));
        int k = 0;
        for (int v = 0; v < n; ++v) {
            if (first[labels[v]] < 0) {
                first[labels[v]] = k++;
            }
            numbered[v] = first[labels[v]];
        }
        coarser.push_back(numbered);
        recorded = count;
    };
    while (steps > 0) {
        std::vector<double> strength(static_cast<std::size_t>(count), 0.0);
        std::map<std::pair<int, int>, double> weight;
        for (int v = 0; v < n; ++v) {
            for (std::size_t j = 0; j < network.neighbours(v).size(); ++j) {
                strength[labels[v]] += entryWeight(network, v, j);
                const int c = labels[v];
                const int d = labels[network.neighbours(v)[j]];
                if (c < d) {
                    weight[{c, d}] += entryWeight(network, v, j);
                }
            }
        }
        if (weight.empty()) {
            break;
        }
        std::vector<std::tuple<double, int, int>> order;
        for (const auto& [pair, w] : weight) {
            order.emplace_back(-(w / (strength[pair.first] * strength[pair.second])), pair.first,
                               pair.second);
        }
        std::sort(order.begin(), order.end());
        std::vector<int> into(static_cast<std::size_t>(count), -1);
        int merges = 0;
        for (const auto& [score, c, d] : order) {
            if (count - merges <= target) {
                break;
            }
            if (into[c] < 0 && into[d] < 0) {
                into[c] = c;
                into[d] = c;
                ++merges;
            }
        }
        std::vector<int> renumber(static_cast<std::size_t>(count), -1);
        int next = 0;
        for (int c = 0; c < count; ++c) {
            const int root = into[c] < 0 ? c : into[c];
            if (renumber[root] < 0) {
                renumber[root] = next++;
            }
            renumber[c] = renumber[root];
        }
        for (int& label : labels) {
            label = renumber[label];
        }
        count = next;
        if (count <= target) {
            record();
            --steps;
            target = targetBelow(count);
        }
    }
    // Out of linked pairs above the target: the partition reached, unless it
    // is the latest kept (or the start).
    if (steps > 0 && count < recorded) {
        record();
    }
    return coarser;
}

TEST(CoarsenPartition, MatchesItsDefinitionRecountedEachRound) {
    RandomSource random(12);
    int partitions = 0;
    for (const Network& network : networks()) {
        const int n = network.nodeCount();
        for (const int count : {2, n / 5, n / 2, n}) {
            std::vector<int> labels = drawnGroups(n, count, random);
            // Labels 0 .. k - 1, numbered backwards.
            std::vector<int> used(labels.begin(), labels.end());
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            for (int& label : labels) {
                const auto rank = std::lower_bound(used.begin(), used.end(), label) - used.begin();
                label = static_cast<int>(used.size()) - 1 - static_cast<int>(rank);
            }
            for (const double ratio : {std::sqrt(2.0), 2.0, 5.0}) {
                std::vector<std::vector<int>> coarser;
                coarsenPartition(network, labels, ratio, 10, coarser);
                EXPECT_EQ(coarser, plainCoarsening(network, labels, ratio, 10))
                    << n << " nodes, " << count << " groups, ratio " << ratio;
                partitions += static_cast<int>(coarser.size());
            }
        }
    }
    EXPECT_GT(partitions, 50);
}

}  // namespace
}  // namespace commpare
