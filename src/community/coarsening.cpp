#include "community/coarsening.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "community/community_graph.h"
#include "model/decoded_partition.h"

namespace commpare {

namespace {

struct Pair {
    int c;
    int d;
    double weight;  // of the entries between c and d, one way
};

// The links between distinct communities as pairs c < d with their weights
// summed over the entries from c to d, from the community graph of the
// labels; and each community's strength.
std::vector<Pair> communityPairs(const Network& network, std::span<const int> labels, int count,
                                 std::vector<double>& strength) {
    CommunityGraph graph;
    CommunityGraphScratch scratch;
    NeighbourTally<> tally;
    const int nodes = communityGraph(NetworkLevel{network}, labels, graph, scratch, tally);
    // The label of each graph node, from its first member.
    std::vector<int> labelOf(static_cast<std::size_t>(nodes));
    for (int a = 0; a < nodes; ++a) {
        labelOf[a] = labels[scratch.members[scratch.memberStart[a]]];
    }
    strength.assign(static_cast<std::size_t>(count), 0.0);
    std::vector<Pair> pairs;
    for (int a = 0; a < nodes; ++a) {
        const int c = labelOf[a];
        strength[c] = graph.nodeWeights[a];
        for (int e = graph.offsets[a]; e < graph.offsets[a + 1]; ++e) {
            const int d = labelOf[graph.targets[e]];
            if (d > c) {
                pairs.push_back({c, d, graph.weights[e]});
            }
        }
    }
    return pairs;
}

// Sorts by (c, d) and sums the weights of equal pairs.
void combine(std::vector<Pair>& pairs) {
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.c < b.c || (a.c == b.c && a.d < b.d); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (kept > 0 && pairs[kept - 1].c == pairs[i].c && pairs[kept - 1].d == pairs[i].d) {
            pairs[kept - 1].weight += pairs[i].weight;
        } else {
            pairs[kept++] = pairs[i];
        }
    }
    pairs.resize(kept);
}

}  // namespace

void coarsenPartition(const Network& network, std::span<const int> labels, double ratio, int steps,
                      std::vector<std::vector<int>>& coarser) {
    const int n = network.nodeCount();
    assert(static_cast<int>(labels.size()) == n && ratio > 1.0);
    int count = 0;
    for (const int label : labels) {
        count = std::max(count, label + 1);
    }
    std::vector<double> strength;
    std::vector<Pair> pairs = communityPairs(network, labels, count, strength);
    combine(pairs);
    // current[c0]: the community that original community c0 is part of now.
    std::vector<int> current(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        current[c] = c;
    }
    std::vector<int> partner;
    std::vector<int> first;
    std::vector<int> renumber;
    std::vector<double> nextStrength;
    std::vector<Pair> order;
    // Each target is below the count, so that every round joins something.
    auto targetBelow = [ratio](int c) {
        return std::min(c - 1, static_cast<int>(std::ceil(c / ratio)));
    };
    int target = targetBelow(count);
    int recorded = count;  // the count of the latest partition recorded, or the start's
    auto record = [&]() {
        std::vector<int>& coarse = coarser.emplace_back(static_cast<std::size_t>(n));
        for (int v = 0; v < n; ++v) {
            coarse[v] = current[labels[v]];
        }
        numberByFirstNode(coarse, first);
        recorded = count;
    };
    while (steps > 0 && !pairs.empty()) {
        order = pairs;
        std::sort(order.begin(), order.end(), [&](const Pair& a, const Pair& b) {
            const double x = a.weight / (strength[a.c] * strength[a.d]);
            const double y = b.weight / (strength[b.c] * strength[b.d]);
            return x > y || (x == y && (a.c < b.c || (a.c == b.c && a.d < b.d)));
        });
        // Each community joins at most one other this round: d into c.
        partner.assign(static_cast<std::size_t>(count), -1);
        int merges = 0;
        for (const Pair& pair : order) {
            if (count - merges <= target) {
                break;
            }
            if (partner[pair.c] < 0 && partner[pair.d] < 0) {
                partner[pair.c] = pair.c;
                partner[pair.d] = pair.c;
                ++merges;
            }
        }
        // New ids in order of the old ones' first appearance.
        renumber.assign(static_cast<std::size_t>(count), -1);
        int next = 0;
        for (int c = 0; c < count; ++c) {
            const int into = partner[c] < 0 ? c : partner[c];
            if (renumber[into] < 0) {
                renumber[into] = next++;
            }
            renumber[c] = renumber[into];
        }
        nextStrength.assign(static_cast<std::size_t>(next), 0.0);
        for (int c = 0; c < count; ++c) {
            nextStrength[renumber[c]] += strength[c];
        }
        strength.swap(nextStrength);
        std::size_t kept = 0;
        for (const Pair& pair : pairs) {
            const int c = renumber[pair.c];
            const int d = renumber[pair.d];
            if (c != d) {
                pairs[kept++] = {std::min(c, d), std::max(c, d), pair.weight};
            }
        }
        pairs.resize(kept);
        combine(pairs);
        for (int& c : current) {
            c = renumber[c];
        }
        count = next;
        if (count <= target) {
            record();
            --steps;
            target = targetBelow(count);
        }
    }
    // Out of linked pairs above the target (the network has more components
    // than the target): the partition reached is the coarsest there is.
    if (steps > 0 && count < recorded) {
        record();
    }
}

}  // namespace commpare
