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

}  // namespace commpare::testing_support
