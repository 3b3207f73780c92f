#pragma once

#include <algorithm>
#include <vector>

namespace commpare {

// A partition being improved, its bookkeeping kept in step: each node's
// community, each community's summed node weight and size, and the ids that
// no node holds. A node changes community only through remove and add (as
// libleidenalg's rule reads: all changes in partition go through move_node),
// and a whole level is counted afresh only by recount.
struct Communities {
    std::vector<int> of;         // each node's community
    std::vector<double> weight;  // summed node weight per community
    std::vector<int> size;       // nodes per community
    std::vector<int> free;       // empty ids, the next to be taken last

    // Room for n nodes and community ids below n.
    void fit(int n) {
        if (of.size() < static_cast<std::size_t>(n)) {
            of.resize(static_cast<std::size_t>(n), 0);
            weight.resize(static_cast<std::size_t>(n), 0.0);
            size.resize(static_cast<std::size_t>(n), 0);
        }
    }
    // Weights and sizes of nodes 0 .. n - 1 as `of` places them, node v
    // weighing nodeWeight(v), summed in node order.
    template <typename NodeWeight>
    void recount(int n, NodeWeight&& nodeWeight) {
        std::fill(weight.begin(), weight.begin() + n, 0.0);
        std::fill(size.begin(), size.begin() + n, 0);
        for (int v = 0; v < n; ++v) {
            weight[of[v]] += nodeWeight(v);
            ++size[of[v]];
        }
    }
    // The ids below n that no node holds, the lowest to be taken first.
    void collectFree(int n) {
        free.clear();
        for (int c = n - 1; c >= 0; --c) {
            if (size[c] == 0) {
                free.push_back(c);
            }
        }
    }
    // Takes v, of weight k, out of its community; of[v] still names it until
    // add puts v somewhere.
    void remove(int v, double k) {
        weight[of[v]] -= k;
        --size[of[v]];
    }
    // Puts v, of weight k and removed, into c; the community it left is free
    // when that left it empty.
    void add(int v, int c, double k) {
        const int left = of[v];
        weight[c] += k;
        ++size[c];
        of[v] = c;
        if (c != left && size[left] == 0) {
            free.push_back(left);
        }
    }
    // An empty community's id, taken off the free list.
    int takeFree() {
        const int c = free.back();
        free.pop_back();
        return c;
    }
};

}  // namespace commpare
