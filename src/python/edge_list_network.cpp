#include "python/edge_list_network.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <utility>

namespace commpare {

namespace {

// One end of an edge as seen from the other: the neighbour, and the edge's
// position times two plus one when the edge was listed towards this node.
struct Entry {
    std::int32_t neighbour;
    std::uint32_t listing;
};

constexpr bool listedFromHere(const Entry& entry) {
    return (entry.listing & 1U) == 0;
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
        if (u < 0 || u >= nodeCount || v < 0 || v >= nodeCount) {
            throw std::invalid_argument("edge " + std::to_string(i) + " (" + std::to_string(u) +
                                        ", " + std::to_string(v) + ") names a node outside 0 to " +
                                        std::to_string(nodeCount - 1));
        }
        if (u == v) {
            ++built.selfLoops;
        } else {
            ++counts[u + 1];
            ++counts[v + 1];
        }
    }
    for (std::size_t v = 0; v < n; ++v) {
        counts[v + 1] += counts[v];
    }
    if (counts[n] > INT_MAX) {
        throw std::invalid_argument("the network has more than " + std::to_string(INT_MAX) +
                                    " adjacency entries");
    }

    // Rows filled in edge order, so each row's entries come in listing order.
    std::vector<Entry> entries(static_cast<std::size_t>(counts[n]));
    {
        std::vector<std::int64_t> cursor(counts.begin(), counts.end() - 1);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::int32_t u = sources[i];
            const std::int32_t v = targets[i];
            if (u != v) {
                const auto listing = static_cast<std::uint32_t>(2 * i);
                entries[cursor[u]++] = Entry{v, listing};
                entries[cursor[v]++] = Entry{u, listing | 1U};
            }
        }
    }

    // Sorted by neighbour, then listing: the first entry of each run of one
    // neighbour is the edge's first listing, and it is the one kept.
    std::vector<int> offsets(n + 1, 0);
    std::size_t kept = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const auto begin = entries.begin() + counts[v];
        const auto end = entries.begin() + counts[v + 1];
        std::sort(begin, end, [](const Entry& a, const Entry& b) {
            return a.neighbour != b.neighbour ? a.neighbour < b.neighbour : a.listing < b.listing;
        });
        for (auto run = begin; run != end;) {
            auto next = run;
            std::int64_t fromHere = 0;
            while (next != end && next->neighbour == run->neighbour) {
                fromHere += listedFromHere(*next) ? 1 : 0;
                ++next;
            }
            built.repeats += fromHere > 1 ? fromHere - 1 : 0;
            entries[kept++] = *run;
            run = next;
        }
        offsets[v + 1] = static_cast<int>(kept);
    }

    std::vector<int> neighbours(kept);
    for (std::size_t e = 0; e < kept; ++e) {
        neighbours[e] = entries[e].neighbour;
    }
    if (weights) {
        built.weighted = true;
        built.weights.resize(kept);
        for (std::size_t e = 0; e < kept; ++e) {
            built.weights[e] = (*weights)[entries[e].listing >> 1U];
        }
    }
    entries = std::vector<Entry>();
    built.network = Network(std::move(offsets), std::move(neighbours));
    return built;
}

}  // namespace commpare
