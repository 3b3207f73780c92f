#pragma once

#include <vector>

#include "model/network.h"
#include "search/random.h"

namespace commpare {

// A draw in [0, bound) for bound >= 1: one 15-bit draw reduced modulo bound
// when bound <= 32768, otherwise two draws joined into 30 bits, so that every
// node of a large network can be reached. Near uniform for bounds far below
// the draw range.
int drawBelow(RandomSource& random, int bound);

// Fills order with 0 .. n - 1 in an order drawn by Fisher-Yates from the top
// position down, one drawBelow(i + 1) per position i >= 1.
void drawPermutation(int n, RandomSource& random, std::vector<int>& order);

// Scratch memory of label propagation, reused from one run to the next.
struct LabelPropagationWorkspace {
    std::vector<int> order;
    std::vector<int> tally;              // adjacency entries per label, for one node
    std::vector<int> touched;            // labels whose tally is non-zero
    std::vector<long long> labelDegree;  // sum of degrees per label
};

// Label propagation from singletons (labels[v] = v). Every sweep visits the
// nodes in one order drawn at the start; a node takes the label that scores
// best among its neighbours' labels and its own, where label L scores
//   w(v, L) - resolution * k_v * (K_L - [v in L] k_v) / (2m),
// w(v, L) the number of v's adjacency entries labelled L, k_v the degree of
// v, K_L the summed degree of L and 2m the number of adjacency entries. With
// resolution 0 this is plain majority propagation (which tends to merge
// everything on well-mixed graphs); a positive resolution is the modularity
// gain of the move scaled by resolution, and keeps apart groups joined by few
// links. A node keeps its label when that label is among the best; other ties
// are broken by a draw. Stops after a sweep that moves nothing, or after
// maxSweeps sweeps. Labels stay in 0 .. n - 1. O(maxSweeps * (n + entries)).
void labelPropagation(const Network& network, double resolution, int maxSweeps,
                      RandomSource& random, std::vector<int>& labels,
                      LabelPropagationWorkspace& workspace);

}  // namespace commpare
