#pragma once

#include <cstdint>
#include <vector>

namespace commpare {

// Whether an adjacency lists every link from both ends. Entry e of node u
// (u lists w) is matched by an entry of w listing u; each entry is used once,
// so a pair listed a times one way and b times the other leaves |a - b|
// entries unmatched: of u's entries naming w, the last min(a, b) in list
// order are matched, so the first ones are those left over. A node listing itself is matched by
// that same entry. An entry naming no node (below 0 or from nodeCount on) is never matched. O(n +
// T) for T entries, with a transposed copy of the lists.
struct BothWays {
    std::int64_t unmatched = 0;
    // The first unmatched entry, -1 when every entry is matched.
    std::int64_t firstUnmatched = -1;
    // Per entry, 1 when matched; filled only when asked for.
    std::vector<unsigned char> matched;
};

BothWays matchBothWays(const std::vector<int>& offsets, const std::vector<int>& list,
                       bool keepMatches);

// The entries into each node by counting sort: for node w, sources[start[w]
// .. start[w + 1]) are the nodes whose lists name w, by ascending source and
// then entry, and entries[...] the entries that name it. Entries naming no
// node are left out; entries is filled only when asked for.
struct IncomingEntries {
    std::vector<int> start;
    std::vector<int> sources;
    std::vector<int> entries;
};

IncomingEntries incomingEntries(const std::vector<int>& offsets, const std::vector<int>& list,
                                bool withEntries);

}  // namespace commpare
