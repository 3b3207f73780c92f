#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/network.h"

namespace commpare::testing_support {

// A network with one genome on it, and a line that says how both were made.
struct RandomCase {
    std::string description;
    Network network;
    std::vector<int> genes;
};

// `count` cases drawn from `seed`, cycling through the kinds of network
// (simple undirected graphs, arbitrary lists with self-references, repeats
// and empty lists, clustered graphs with repeated pairs and self-loops, and
// now and then a network without entries) and the kinds of genome (random
// genes, random neighbours, all singletons, one community, random groups).
std::vector<RandomCase> randomCases(int count, std::uint32_t seed);

}  // namespace commpare::testing_support
