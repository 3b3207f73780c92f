/*
 * Builds reproducible test graphs and the genes that describe groupings of their nodes. Random
 * choices come from a generator seeded by the caller, so equal arguments give equal results. Edges
 * are collected as pairs, reduced to distinct ones and then packed into the offset and neighbour
 * arrays of a Network.
 */
#include "objectives_planted_graph.h"

#include <algorithm>
#include <cmath>

namespace commpare::bench {

namespace {

// splitmix64: a small generator whose draws are the same everywhere.
class Draw {
  public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Needs a positive bound; the result lies in [0, bound).
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

  private:
    std::uint64_t state_;
};

}  // namespace

// Counts degrees one slot ahead, so that the running sum turns them into row starts. Edges {0,1}
// and {0,2} on 3 nodes give offsets 0,2,3,4 and neighbours 1,2,0,0.
Network networkFromEdges(int nodeCount, const std::vector<std::pair<int, int>>& edges) {
    std::vector<int> offsets(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (const auto& [a, b] : edges) {
        ++offsets[a + 1];
        ++offsets[b + 1];
    }
    for (int v = 0; v < nodeCount; ++v) {
        offsets[v + 1] += offsets[v];
    }
    // Write cursors, one per row; a copy, because the offsets must keep the row starts.
    std::vector<int> next(offsets.begin(), offsets.end() - 1);
    std::vector<int> neighbours(edges.size() * 2);
    for (const auto& [a, b] : edges) {
        neighbours[next[a]++] = b;
        neighbours[next[b]++] = a;
    }
    return Network(std::move(offsets), std::move(neighbours));
}

PlantedGraph plantedPartitionGraph(int nodeCount, int groupSize, int insideDegree,
                                   int outsideDegree, std::uint64_t seed) {
    Draw draw(seed);
    PlantedGraph graph;
    graph.plantedGroup.resize(static_cast<std::size_t>(nodeCount));
    for (int v = 0; v < nodeCount; ++v) {
        graph.plantedGroup[v] = v / groupSize;
    }
    std::vector<std::pair<int, int>> edges;
    // Each node draws half its degree, so that every node ends near the full
    // degree once the other ends' draws are counted.
    for (int v = 0; v < nodeCount; ++v) {
        const int first = v / groupSize * groupSize;
        // The last group is shorter when groupSize does not divide nodeCount.
        const int size = std::min(groupSize, nodeCount - first);
        for (int j = 0; j < insideDegree / 2 && size > 1; ++j) {
            const int w = first + draw.below(size);
            // A rejected draw is not repeated, so degrees fall slightly short of the request.
            if (w != v) {
                edges.emplace_back(std::min(v, w), std::max(v, w));
            }
        }
        for (int j = 0; j < outsideDegree / 2; ++j) {
            const int w = draw.below(nodeCount);
            if (graph.plantedGroup[w] != graph.plantedGroup[v]) {
                edges.emplace_back(std::min(v, w), std::max(v, w));
            }
        }
    }
    // With the smaller node first, a pair drawn from both ends is equal and becomes adjacent here,
    // as std::unique requires.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    graph.network = networkFromEdges(nodeCount, edges);
    return graph;
}

// Groups {0,1,0,0} give genes {0,1,0,2}. Group numbers must not be negative; unused ones do no
// harm.
std::vector<int> genesForGroups(const std::vector<int>& group) {
    const int groups = group.empty() ? 0 : *std::max_element(group.begin(), group.end()) + 1;
    std::vector<int> last(static_cast<std::size_t>(groups), -1);
    std::vector<int> genes(group.size());
    for (int v = 0; v < static_cast<int>(group.size()); ++v) {
        genes[v] = last[group[v]] == -1 ? v : last[group[v]];
        last[group[v]] = v;
    }
    return genes;
}

std::vector<int> randomGroups(int nodeCount, std::uint64_t seed) {
    Draw draw(seed);
    // For 1,000 nodes this is 32 groups, some of which may stay empty.
    const int groups = std::max(1, static_cast<int>(std::lround(std::sqrt(nodeCount))));
    std::vector<int> group(static_cast<std::size_t>(nodeCount));
    for (int& g : group) {
        g = draw.below(groups);
    }
    return group;
}

}  // namespace commpare::bench
