#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/network.h"

namespace commpare {

// A network built from a list of undirected edges between node indexes
// 0 .. nodeCount - 1, and what was dropped on the way.
struct EdgeListNetwork {
    // Every edge listed both ways, each node's neighbours ascending, without
    // self-loops and without repeats. A node without edges has an empty list.
    Network network;
    // One weight per adjacency entry, parallel to the neighbour list: the
    // weight of the edge's first listing (in either direction). Empty when
    // the edges came without weights.
    std::vector<double> weights;
    bool weighted = false;
    std::int64_t selfLoops = 0;
    // Listings of an ordered pair (u, v) after its first; an edge given once
    // each way is not a repeat.
    std::int64_t repeats = 0;
};

// Builds the compressed adjacency of edges (sources[i], targets[i]) by
// counting: O(n + m log d) time, 8 bytes per edge of scratch (16 with weights). `weights`,
// when given, holds one weight per edge. Throws std::invalid_argument on an
// index outside 0 .. nodeCount - 1, on sizes that differ, and when the
// adjacency would exceed INT_MAX entries.
EdgeListNetwork networkFromEdges(int nodeCount, std::span<const std::int32_t> sources,
                                 std::span<const std::int32_t> targets,
                                 std::optional<std::span<const double>> weights);

}  // namespace commpare
