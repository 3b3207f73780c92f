#pragma once

#include <span>
#include <vector>

#include "community/neighbour_tally.h"
#include "model/network.h"

namespace commpare {

// A network of communities: a node per group of a network's nodes, its
// weight the summed node weight of the group's members, and the links
// between distinct groups with their weights summed, listed both ways. The
// Leiden optimiser's aggregate levels and coarsening's pairs of communities
// are such graphs. Links inside a group are left out: they never change the
// gain of a move.
struct CommunityGraph {
    std::vector<int> offsets{0};
    std::vector<int> targets;
    std::vector<double> weights;
    std::vector<double> nodeWeights;
};

// The network itself as a level to group: its strengths (degrees without
// weights) as node weights, or 1 for every node with unitNodes (the constant
// Potts model, where a community weighs its size), its entries as links,
// each entry naming its own node left out.
struct NetworkLevel {
    const Network& network;
    bool unitNodes = false;
    int nodeCount() const { return network.nodeCount(); }
    const int* rowStarts() const { return network.offsets().data(); }
    const int* rowEntries() const { return network.neighbourList().data(); }
    double nodeWeight(int v) const {
        if (unitNodes) {
            return 1.0;
        }
        return network.weighted() ? network.strength(v) : static_cast<double>(network.degree(v));
    }
    template <typename Visit>
    void forEachLink(int v, Visit&& visit) const {
        const std::span<const int> neighbours = network.neighbours(v);
        if (network.weighted()) {
            const std::span<const double> weights = network.weights(v);
            for (std::size_t j = 0; j < neighbours.size(); ++j) {
                if (neighbours[j] != v) {
                    visit(neighbours[j], weights[j]);
                }
            }
        } else {
            for (const int w : neighbours) {
                if (w != v) {
                    visit(w, 1.0);
                }
            }
        }
    }
};

// A community graph as a level to group in turn.
struct CommunityGraphLevel {
    const CommunityGraph& network;
    int nodeCount() const { return static_cast<int>(network.nodeWeights.size()); }
    const int* rowStarts() const { return network.offsets.data(); }
    const int* rowEntries() const { return network.targets.data(); }
    double nodeWeight(int v) const { return network.nodeWeights[v]; }
    template <typename Visit>
    void forEachLink(int v, Visit&& visit) const {
        for (int e = network.offsets[v]; e < network.offsets[v + 1]; ++e) {
            visit(network.targets[e], network.weights[e]);
        }
    }
};

// Scratch memory of communityGraph, reused from one graph to the next, and
// what it leaves for its caller: each group's node (-1 for ids no node
// holds) and the level's nodes grouped by their graph node, in node order.
struct CommunityGraphScratch {
    std::vector<int> nodeOf;
    std::vector<int> memberStart;  // node a's members are members[memberStart[a] ..
    std::vector<int> members;      //   memberStart[a + 1])
};

// Builds into `graph` the community graph of group[v] (ids below the level's
// node count) over the level's nodes: a node per group, numbered in order of
// the group's first node, its weight summed over its members in node order;
// each row lists its targets in order of first link, its members taken in
// node order and each member's links in their order, with the weights summed
// in that order. Returns the graph's node count. O(n + entries).
template <typename Level>
int communityGraph(const Level& level, std::span<const int> group, CommunityGraph& graph,
                   CommunityGraphScratch& scratch, NeighbourTally<>& tally) {
    const int n = level.nodeCount();
    if (scratch.nodeOf.size() < static_cast<std::size_t>(n)) {
        scratch.nodeOf.resize(static_cast<std::size_t>(n));
        scratch.members.resize(static_cast<std::size_t>(n));
    }
    if (scratch.memberStart.size() < static_cast<std::size_t>(n) + 1) {
        scratch.memberStart.resize(static_cast<std::size_t>(n) + 1);
    }
    tally.fit(n);
    std::vector<int>& nodeOf = scratch.nodeOf;
    std::vector<int>& memberStart = scratch.memberStart;
    std::vector<int>& members = scratch.members;
    std::fill(nodeOf.begin(), nodeOf.begin() + n, -1);
    int nodes = 0;
    graph.nodeWeights.clear();
    for (int v = 0; v < n; ++v) {
        if (nodeOf[group[v]] < 0) {
            nodeOf[group[v]] = nodes++;
            graph.nodeWeights.push_back(0.0);
        }
        graph.nodeWeights[nodeOf[group[v]]] += level.nodeWeight(v);
    }
    std::fill(memberStart.begin(), memberStart.begin() + nodes + 1, 0);
    for (int v = 0; v < n; ++v) {
        ++memberStart[nodeOf[group[v]] + 1];
    }
    for (int a = 0; a < nodes; ++a) {
        memberStart[a + 1] += memberStart[a];
    }
    for (int v = 0; v < n; ++v) {
        members[memberStart[nodeOf[group[v]]]++] = v;
    }
    for (int a = nodes; a > 0; --a) {
        memberStart[a] = memberStart[a - 1];
    }
    memberStart[0] = 0;
    graph.offsets.assign(1, 0);
    graph.targets.clear();
    graph.weights.clear();
    // The graph has at most the level's entries. Room for all of them up
    // front spares the copies of a growing vector, and the room no entry
    // takes is never touched, so it costs no memory.
    const auto bound = static_cast<std::size_t>(level.rowStarts()[n]);
    graph.targets.reserve(bound);
    graph.weights.reserve(bound);
    for (int a = 0; a < nodes; ++a) {
        tally.add([&](auto&& share) {
            for (int m = memberStart[a]; m < memberStart[a + 1]; ++m) {
                level.forEachLink(members[m], [&](int w, double weight) {
                    const int b = nodeOf[group[w]];
                    if (b != a) {
                        share(b, weight);
                    }
                });
            }
        });
        for (const int b : tally.touched()) {
            graph.targets.push_back(b);
            graph.weights.push_back(tally[b]);
        }
        tally.clear();
        graph.offsets.push_back(static_cast<int>(graph.targets.size()));
    }
    return nodes;
}

}  // namespace commpare
