#pragma once

#include "model/individual.h"

namespace commpare {

// Mean community size of the candidate's decoding: (sum of b_j) / k = n / k,
// the sum an integer and the quotient in floating point. With no genes k is 0
// and the result is 0/0, a NaN. Decodes the Individual (refreshes its labels).
// O(n).
double cnAve(Individual& individual);

// Population standard deviation of the community sizes:
// sqrt(sum_j (b_j - cnAve)^2 / k), summed in decoding order. 0 for equal sizes;
// NaN with no genes. Decodes the Individual (refreshes its labels). O(n).
double cnDiff(Individual& individual);

}  // namespace commpare
