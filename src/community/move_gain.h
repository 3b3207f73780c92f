#pragma once

namespace commpare {

// What node v gains by joining community C, in proportion to the change in
// Q_γ and up to a term that is the same for every C:
//   w(v, C) - scale * k_v * K_C,
// w(v, C) the weight of v's links into C, k_v the weight of v, K_C the
// summed weight of C without v, and scale = γ / 2m. Label propagation scores
// its labels by it, the Leiden optimiser its moves and its refinement's
// merges, and the split operator its two sides (the community taken as a
// network of its own, scale = 1 / its links' summed weight). Products are
// taken left to right, so every caller's value is the same to the last bit.
inline double moveGain(double linkWeight, double scale, double nodeWeight, double communityWeight) {
    return linkWeight - scale * nodeWeight * communityWeight;
}

}  // namespace commpare
