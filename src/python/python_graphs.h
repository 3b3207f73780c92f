#pragma once

// Graphs held in Python containers, read into node-index arrays in C++: one
// pass over the objects, no Python bytecode per edge.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

namespace commpare {

// The neighbours of a dictionary of dictionaries (networkx's adjacency:
// node -> {neighbour -> data}), row after row in the outer dictionary's
// order, each row in its own order, as node indexes: through `index` (node
// -> index) when it is not None, else the nodes must be the integers 0 ..
// n - 1 themselves. `entries` is the total length of the rows. One pass in
// C++ over the dictionaries: no Python bytecode per edge.
pybind11::array_t<std::int32_t> dictionaryNeighbours(const pybind11::dict& adjacency,
                                                     const pybind11::object& index,
                                                     std::int64_t entries);

// The pairs of a list of 2-tuples of integers (igraph's get_edgelist()) as
// an m x 2 array of node indexes, each checked against 0 .. nodeCount - 1.
pybind11::array_t<std::int32_t> pairListIndexes(const pybind11::list& pairs,
                                                std::int64_t nodeCount);

}  // namespace commpare
