/*
 * Transposes an adjacency and uses the result to pair each entry with one running the opposite
 * way. The matching visits one node at a time, loads how often the others list it, and spends
 * those counts on the node's own entries. Both functions need offsets to hold one value more than
 * there are nodes, starting at 0, but accept list values that name no node.
 */
#include "model/listed_both_ways.h"

namespace commpare {

IncomingEntries incomingEntries(const std::vector<int>& offsets, const std::vector<int>& list,
                                bool withEntries) {
    const int n = static_cast<int>(offsets.size()) - 1;
    IncomingEntries in;
    // Counts go one place to the right, so the running sum turns them into start positions. With
    // offsets {0, 2, 3} and list {1, 1, 0}, the counts {0, 1, 2} become {0, 1, 3}, and sources
    // ends as {1, 0, 0}.
    in.start.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const int w : list) {
        if (w >= 0 && w < n) {
            ++in.start[w + 1];
        }
    }
    for (int v = 0; v < n; ++v) {
        in.start[v + 1] += in.start[v];
    }
    in.sources.resize(static_cast<std::size_t>(in.start[n]));
    if (withEntries) {
        in.entries.resize(static_cast<std::size_t>(in.start[n]));
    }
    // A working copy, because start must survive as the group bounds while these slots advance.
    std::vector<int> next(in.start.begin(), in.start.end() - 1);
    for (int u = 0; u < n; ++u) {
        for (int e = offsets[u]; e < offsets[u + 1]; ++e) {
            const int w = list[e];
            if (w >= 0 && w < n) {
                const int k = next[w]++;
                in.sources[k] = u;
                if (withEntries) {
                    in.entries[k] = e;
                }
            }
        }
    }
    return in;
}

BothWays matchBothWays(const std::vector<int>& offsets, const std::vector<int>& list,
                       bool keepMatches) {
    const int n = static_cast<int>(offsets.size()) - 1;
    BothWays result;
    if (keepMatches) {
        result.matched.assign(list.size(), 0);
    }
    const IncomingEntries in = incomingEntries(offsets, list, false);
    // available[w]: how often w lists u, less the entries of u naming w that
    // have used them up so far.
    std::vector<int> available(static_cast<std::size_t>(n), 0);
    for (int u = 0; u < n; ++u) {
        for (int k = in.start[u]; k < in.start[u + 1]; ++k) {
            ++available[in.sources[k]];
        }
        // From the end of the list, so that the entries left over come first.
        for (int e = offsets[u + 1] - 1; e >= offsets[u]; --e) {
            const int w = list[e];
            if (w >= 0 && w < n && available[w] > 0) {
                --available[w];
                if (keepMatches) {
                    result.matched[e] = 1;
                }
            } else {
                ++result.unmatched;
                // Entries are visited backwards within a node, so a later find can be the earlier
                // entry.
                if (result.firstUnmatched < 0 || e < result.firstUnmatched) {
                    result.firstUnmatched = e;
                }
            }
        }
        // Counts remain when a node lists u more often than u lists it. Clearing only the places
        // touched keeps the total work linear.
        for (int k = in.start[u]; k < in.start[u + 1]; ++k) {
            available[in.sources[k]] = 0;
        }
    }
    return result;
}

}  // namespace commpare
