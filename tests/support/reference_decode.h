#pragma once

#include <numeric>
#include <vector>

namespace commpare::testing_support {

// The communities of a genome worked out from what they are, not from the
// decoding walk: every node links to its gene, and the communities are the
// connected groups of those links taken both ways (found here by joining
// sets), numbered in the order of their smallest nodes; labels[v] is the
// number of v's group. The order of the members follows the walks the nodes
// are reached by: a group starts with the walk from its smallest node, in
// walk order (that node, its gene, the gene's gene, ... up to the first node
// met twice); after it, in ascending order of their first nodes, every later
// walk (which stops at the first node already listed) adds its nodes last
// first. Genes must lie in 0 .. n - 1.
inline std::vector<std::vector<int>> referenceDecode(const std::vector<int>& genes,
                                                     std::vector<int>& labels) {
    const int n = static_cast<int>(genes.size());
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&parent](int v) {
        while (parent[v] != v) {
            v = parent[v];
        }
        return v;
    };
    // Each set's root is its smallest node.
    for (int v = 0; v < n; ++v) {
        const int a = root(v);
        const int b = root(genes[v]);
        parent[std::max(a, b)] = std::min(a, b);
    }
    std::vector<int> numberOfRoot(static_cast<std::size_t>(n), -1);
    std::vector<std::vector<int>> communities;
    labels.assign(static_cast<std::size_t>(n), -1);
    for (int v = 0; v < n; ++v) {
        const int r = root(v);
        if (numberOfRoot[r] < 0) {
            numberOfRoot[r] = static_cast<int>(communities.size());
            communities.emplace_back();
        }
        labels[v] = numberOfRoot[r];
    }

    std::vector<bool> listed(static_cast<std::size_t>(n), false);
    for (int start = 0; start < n; ++start) {
        if (listed[start]) {
            continue;
        }
        std::vector<int> walk;
        std::vector<bool> onWalk(static_cast<std::size_t>(n), false);
        for (int v = start; !listed[v] && !onWalk[v]; v = genes[v]) {
            onWalk[v] = true;
            walk.push_back(v);
        }
        std::vector<int>& members = communities[labels[start]];
        if (root(start) == start) {
            members.insert(members.end(), walk.begin(), walk.end());
        } else {
            members.insert(members.end(), walk.rbegin(), walk.rend());
        }
        for (int v : walk) {
            listed[v] = true;
        }
    }
    return communities;
}

}  // namespace commpare::testing_support
