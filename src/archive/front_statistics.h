#pragma once

#include <span>
#include <vector>

#include "model/individual.h"

namespace commpare {

// Pearson correlation of the first and second objective values over the
// individuals, after min-max scaling of each objective (bounds found from
// seeds +-1.0e10):
//   (n Sxy - Sx Sy) / (sqrt(n Sxx - Sx Sx) * sqrt(n Syy - Sy Sy)),
// each sum taken in index order from 0.0. O(n), no allocation.
// Degenerate cases: no individuals gives 0.0; an objective whose values are
// all equal (always so for one individual) divides zero by zero in the
// scaling, so the result is not a number.
double pearsonCorrelation(std::span<const Individual> individuals);

// Rescales both objective values of every member to [0, 1]:
// v = (v - min) / (max - min) per objective, bounds found from seeds
// +-1.0e10. When either span is not above 0.001 (an empty or one-member
// archive included), nothing is changed. O(n).
void normaliseArchive(std::vector<Individual>& archive);

}  // namespace commpare
