#pragma once

#include <span>

#include "model/individual.h"

namespace commpare {

// The smallest and largest first and second objective values of a set of
// candidates. Starts from a seed: minima at +seed, maxima at -seed, so an
// empty set leaves them crossed.
struct ObjectiveBounds {
    double firstMin;
    double firstMax;
    double secondMin;
    double secondMax;

    static ObjectiveBounds seeded(double seed) { return {seed, -seed, seed, -seed}; }

    // Widens the bounds to include both values of individual; each value is
    // tested against its minimum and its maximum independently, so a NaN
    // changes nothing.
    void extend(const Individual& individual) {
        const double a = individual.firstObjectiveValue();
        const double b = individual.secondObjectiveValue();
        if (a < firstMin) {
            firstMin = a;
        }
        if (a > firstMax) {
            firstMax = a;
        }
        if (b < secondMin) {
            secondMin = b;
        }
        if (b > secondMax) {
            secondMax = b;
        }
    }

    static ObjectiveBounds of(std::span<const Individual> individuals, double seed) {
        ObjectiveBounds bounds = seeded(seed);
        for (const Individual& individual : individuals) {
            bounds.extend(individual);
        }
        return bounds;
    }
};

}  // namespace commpare
