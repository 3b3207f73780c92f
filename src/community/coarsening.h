#pragma once

#include <span>
#include <vector>

#include "model/network.h"

namespace commpare {

// Coarser partitions of a partition, for the coarse end of a front: its
// communities are merged in rounds, each round joining disjoint pairs of
// linked communities c, d in descending order of w(c, d) / (K_c K_d) (the
// resolution up to which joining them raises Q_γ; ties by the pair's ids),
// at most as many as bring the count to the next target. Each target is the
// count reached before it divided by ratio, rounded up, and below that
// count; the partition reached at
// or below each of the first `steps` targets is appended to `coarser`, its
// labels numbered in order of first node. When no linked pair is left (the
// network has more components than the next target), the partition reached
// is appended unless it was the latest appended, and nothing follows. `labels` are 0 .. k - 1. O(rounds * (entries + pairs log pairs)).
void coarsenPartition(const Network& network, std::span<const int> labels, double ratio, int steps,
                      std::vector<std::vector<int>>& coarser);

}  // namespace commpare
