/*
 * Turns a plain list of edges into sorted, duplicate-free adjacency rows. networkFromEdges checks
 * the input, counts the entries of each node and sums the counts into row starts. buildRows then
 * places two entries per edge, sorts each row and squeezes out duplicates. The counts must be
 * summed before buildRows runs, because they mark where each row begins and ends. Self-loops are
 * counted but get no entry, and both passes have to skip them alike or the rows would overrun.
 */
#include "python/edge_list_network.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace commpare {

namespace {

// One end of an edge as seen from the other. Without weights it is one
// number, neighbour * 2 plus one when the edge was listed towards this node:
// 4 bytes, and its order is the neighbours' with the listings from here
// first. With weights it also keeps the edge's position, so that the first
// listing of each neighbour, whose weight is kept, sorts first.
using Key = std::uint32_t;
struct WeightedEntry {
    Key key;
    std::uint32_t edge;
    bool operator<(const WeightedEntry& other) const {
        // The direction bit is left out of the comparison, so listings of one neighbour rank by
        // position alone, whichever way they were given.
        return key >> 1U != other.key >> 1U ? key >> 1U < other.key >> 1U : edge < other.edge;
    }
};

Key keyOf(Key key) {
    return key;
}
Key keyOf(const WeightedEntry& entry) {
    return entry.key;
}
// The neighbour must not be negative. The largest possible index, INT_MAX - 1, still fits once
// doubled. Neighbour 5 gives 10 when listed from here and 11 when listed towards here.
Key makeKey(std::int32_t neighbour, bool towardsHere) {
    return (static_cast<Key>(neighbour) << 1U) | (towardsHere ? 1U : 0U);
}
template <typename Entry>
Entry entryFor(Key key, std::size_t edge) {
    // The choice has to be made at compile time: a WeightedEntry does not convert to a Key, so
    // with a plain if the Key version would not compile.
    if constexpr (std::is_same_v<Entry, Key>) {
        return key;
    } else {
        return WeightedEntry{key, static_cast<std::uint32_t>(edge)};
    }
}

// Fills the rows by counting (each row in edge order), sorts each row and
// keeps the first entry of each neighbour, counting repeated listings from
// the row's own node. Returns the neighbour list; `kept` holds the kept
// entries at the front.
template <typename Entry>
std::vector<int> buildRows(std::span<const std::int32_t> sources,
                           std::span<const std::int32_t> targets,
                           const std::vector<std::int64_t>& counts, std::vector<int>& offsets,
                           std::vector<Entry>& kept, std::int64_t& repeats) {
    const std::size_t n = offsets.size() - 1;
    kept.resize(static_cast<std::size_t>(counts[n]));
    {
        // The cursors are a copy because they advance as rows fill, while counts is still needed
        // below for the row bounds.
        std::vector<std::int64_t> cursor(counts.begin(), counts.end() - 1);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::int32_t u = sources[i];
            const std::int32_t v = targets[i];
            if (u != v) {
                kept[cursor[u]++] = entryFor<Entry>(makeKey(v, false), i);
                kept[cursor[v]++] = entryFor<Entry>(makeKey(u, true), i);
            }
        }
    }
    std::size_t size = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const auto begin = kept.begin() + counts[v];
        const auto end = kept.begin() + counts[v + 1];
        std::sort(begin, end);
        // Each pass handles one run of equal neighbours. For edges (0,1), (1,0), (0,1) the keys of
        // node 0 sort to 2, 2, 3: two listings from here, so one repeat. Node 1 has 0, 1, 1, which
        // adds none.
        for (auto run = begin; run != end;) {
            const Key neighbour = keyOf(*run) >> 1U;
            std::int64_t fromHere = 0;
            auto next = run;
            for (; next != end && keyOf(*next) >> 1U == neighbour; ++next) {
                fromHere += (keyOf(*next) & 1U) == 0 ? 1 : 0;
            }
            repeats += fromHere > 1 ? fromHere - 1 : 0;
            // Compacting in place is possible because each run yields one entry, so size never
            // gets ahead of run and no unread entry is overwritten.
            kept[size++] = *run;
            run = next;
        }
        offsets[v + 1] = static_cast<int>(size);
    }
    kept.resize(size);
    std::vector<int> neighbours(size);
    for (std::size_t e = 0; e < size; ++e) {
        neighbours[e] = static_cast<int>(keyOf(kept[e]) >> 1U);
    }
    return neighbours;
}

}  // namespace

EdgeListNetwork networkFromEdges(int nodeCount, std::span<const std::int32_t> sources,
                                 std::span<const std::int32_t> targets,
                                 std::optional<std::span<const double>> weights) {
    if (sources.size() != targets.size()) {
        throw std::invalid_argument("the edge lists differ in length");
    }
    if (weights && weights->size() != sources.size()) {
        throw std::invalid_argument("there are " + std::to_string(weights->size()) +
                                    " weights for " + std::to_string(sources.size()) + " edges");
    }
    // Keeps an edge's position within the 32 bits that WeightedEntry gives it. Self-loops count
    // towards this limit, though they add no entries.
    if (sources.size() > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("more than " + std::to_string(INT_MAX) + " edges");
    }
    if (nodeCount < 0) {
        throw std::invalid_argument("a network cannot have a negative node count");
    }
    EdgeListNetwork built;
    const std::size_t n = static_cast<std::size_t>(nodeCount);
    std::vector<std::int64_t> counts(n + 1, 0);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::int32_t u = sources[i];
        const std::int32_t v = targets[i];
        // Has to come before the counting, which uses both ends as subscripts.
        if (u < 0 || u >= nodeCount || v < 0 || v >= nodeCount) {
            throw std::invalid_argument("edge " + std::to_string(i) + " (" + std::to_string(u) +
                                        ", " + std::to_string(v) + ") names a node outside 0 to " +
                                        std::to_string(nodeCount - 1));
        }
        if (u == v) {
            ++built.selfLoops;
        } else {
            // Counting one place to the right makes the running sum below yield row starts:
            // degrees 2, 0, 1 are stored as 0, 2, 0, 1 and become 0, 2, 2, 3.
            ++counts[u + 1];
            ++counts[v + 1];
        }
    }
    for (std::size_t v = 0; v < n; ++v) {
        counts[v + 1] += counts[v];
    }
    // Tested before duplicates are dropped, so repeated listings count too. The 64-bit sums cannot
    // overflow here, and the int offsets in buildRows rely on this bound.
    if (counts[n] > INT_MAX) {
        throw std::invalid_argument("the network has more than " + std::to_string(INT_MAX) +
                                    " adjacency entries");
    }

    std::vector<int> offsets(n + 1, 0);
    std::vector<int> neighbours;
    std::vector<double> entryWeights;
    if (weights) {
        for (std::size_t i = 0; i < weights->size(); ++i) {
            const double w = (*weights)[i];
            // Written as a negation so that NaN, which fails every comparison, is refused as well.
            if (!(w > 0.0) || !std::isfinite(w)) {
                throw std::invalid_argument(
                    "edge " + std::to_string(i) + " (" + std::to_string(sources[i]) + ", " +
                    std::to_string(targets[i]) + ") has weight " + std::to_string(w) +
                    "; weights must be finite numbers above 0");
            }
        }
        std::vector<WeightedEntry> kept;
        neighbours = buildRows(sources, targets, counts, offsets, kept, built.repeats);
        built.weighted = true;
        entryWeights.resize(kept.size());
        for (std::size_t e = 0; e < kept.size(); ++e) {
            entryWeights[e] = (*weights)[kept[e].edge];
        }
    } else {
        std::vector<Key> kept;
        neighbours = buildRows(sources, targets, counts, offsets, kept, built.repeats);
    }
    built.network = Network(std::move(offsets), std::move(neighbours), std::move(entryWeights));
    if (auto fault = totalWeightFault(built.network)) {
        throw std::invalid_argument(*fault);
    }
    return built;
}

}  // namespace commpare
