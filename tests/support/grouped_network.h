#pragma once

#include <utility>
#include <vector>

#include "community/random.h"
#include "model/network.h"

namespace commpare::testing_support {

// A random network of n nodes with planted groups of `group` consecutive
// nodes: pairs inside joined with probability insidePercent / 100, others
// with outsidePerMille / 1000, every edge listed both ways. With weights,
// each edge weighs 1 to 4, the same both ways.
inline Network groupedNetwork(int n, int group, int insidePercent, int outsidePerMille,
                              bool weighted, RandomSource& random) {
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    std::vector<std::vector<double>> weights(static_cast<std::size_t>(n));
    for (int u = 0; u < n; ++u) {
        for (int v = u + 1; v < n; ++v) {
            const bool same = u / group == v / group;
            if (same ? random.rand() % 100 < insidePercent
                     : random.rand() % 1000 < outsidePerMille) {
                const double w = weighted ? 1 + random.rand() % 4 : 1.0;
                lists[u].push_back(v);
                lists[v].push_back(u);
                weights[u].push_back(w);
                weights[v].push_back(w);
            }
        }
    }
    std::vector<int> offsets{0};
    std::vector<int> entries;
    std::vector<double> entryWeights;
    for (int v = 0; v < n; ++v) {
        entries.insert(entries.end(), lists[v].begin(), lists[v].end());
        entryWeights.insert(entryWeights.end(), weights[v].begin(), weights[v].end());
        offsets.push_back(static_cast<int>(entries.size()));
    }
    if (!weighted) {
        entryWeights.clear();
    }
    return Network(std::move(offsets), std::move(entries), std::move(entryWeights));
}

// Six small networks drawn from `random` in turn, each unweighted and then
// weighted: 40 nodes in groups of 10, 90 in groups of 15, and 60 sparse ones
// with no groups.
inline std::vector<Network> mixedGroupedNetworks(RandomSource& random) {
    std::vector<Network> networks;
    for (const bool weighted : {false, true}) {
        networks.push_back(groupedNetwork(40, 10, 60, 30, weighted, random));
        networks.push_back(groupedNetwork(90, 15, 30, 20, weighted, random));
        networks.push_back(groupedNetwork(60, 60, 8, 0, weighted, random));
    }
    return networks;
}

}  // namespace commpare::testing_support
