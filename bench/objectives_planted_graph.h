#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/network.h"

namespace commpare::bench {

// A planted-partition graph: groups of `groupSize` consecutive nodes, each
// node with about `insideDegree` neighbours in its group and `outsideDegree`
// elsewhere. Every edge is listed in both directions; no self-loops, no
// repeated pairs. Drawn from `seed` alone.
struct PlantedGraph {
    Network network;
    std::vector<int> plantedGroup;  // the group of every node
};

PlantedGraph plantedPartitionGraph(int nodeCount, int groupSize, int insideDegree,
                                   int outsideDegree, std::uint64_t seed);

// A network listing every edge {a, b} in both directions.
Network networkFromEdges(int nodeCount, const std::vector<std::pair<int, int>>& edges);

// Genes whose decoding gives exactly these groups: every node links to the
// previous node of its group, the first one to itself.
std::vector<int> genesForGroups(const std::vector<int>& group);

// Random groups of about sqrt(n) nodes each.
std::vector<int> randomGroups(int nodeCount, std::uint64_t seed);

}  // namespace commpare::bench
