#pragma once

#include "support/captured_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/individual.h"

namespace commpare::testing_support {

// A candidate whose only gene is its id, so that every copy can be told
// apart, with the two objective values given.
inline Individual candidate(int id, double first, double second) {
    Individual individual;
    individual.appendGene(id);
    individual.setFirstObjectiveValue(first);
    individual.setSecondObjectiveValue(second);
    return individual;
}

inline int idOf(const Individual& individual) {
    return individual.gene(0);
}

}  // namespace commpare::testing_support
