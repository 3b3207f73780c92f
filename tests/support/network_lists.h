#pragma once

#include <utility>
#include <vector>

#include "model/network.h"

namespace commpare::testing_support {

// A network from its neighbour lists, node by node, taken as they stand (one
// way, repeats and self-references included).
inline Network networkFromLists(const std::vector<std::vector<int>>& lists) {
    std::vector<int> offsets{0};
    std::vector<int> entries;
    for (const std::vector<int>& list : lists) {
        entries.insert(entries.end(), list.begin(), list.end());
        offsets.push_back(static_cast<int>(entries.size()));
    }
    return Network(std::move(offsets), std::move(entries));
}

// A network of n nodes listing every edge {a, b} in both directions, each
// node's entries in the order the edges are given.
inline Network undirectedNetwork(int n, const std::vector<std::pair<int, int>>& edges) {
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    for (const auto& [a, b] : edges) {
        lists[a].push_back(b);
        lists[b].push_back(a);
    }
    return networkFromLists(lists);
}

}  // namespace commpare::testing_support
