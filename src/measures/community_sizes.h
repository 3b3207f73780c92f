#pragma once

#include "model/individual.h"

namespace commpare {

// Mean community size of the candidate's decoding: (sum of b_j) / k = n / k,
// the sum an integer and the quotient in floating point. With no nodes k is 0
// and the result is 0/0, a NaN. O(k).
double cnAve(const DecodedPartition& partition);
inline double cnAve(const Individual& individual) {
    return cnAve(decodeGenes(individual.genes()));
}

// Population standard deviation of the community sizes:
// sqrt(sum_j (b_j - cnAve)^2 / k), summed in decoding order. 0 for equal sizes;
// NaN with no nodes. O(k).
double cnDiff(const DecodedPartition& partition);
inline double cnDiff(const Individual& individual) {
    return cnDiff(decodeGenes(individual.genes()));
}

}  // namespace commpare
