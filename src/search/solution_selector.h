#pragma once

#include <span>
#include <vector>

#include "model/individual.h"
#include "model/message_sink.h"
#include "model/reference_file.h"

namespace commpare {

// The archive indices that a final selection picked, in archive order; the
// first is the best found. At most kMaxSolutions.
struct SolutionList {
    static constexpr int kMaxSolutions = 9;
    std::vector<int> indices;

    int count() const { return static_cast<int>(indices.size()); }
};

// Q values this close to the best count as equal to it: modularities that
// differ only in their last printed digits are one tie.
inline constexpr double kModularityTie = 0.00001;
// Distances this close to the best count as equal to it.
inline constexpr double kDistanceTie = 1e-6;
// The distance of a member when no reference point is given: farther than
// any rescaled value (all lie in [0, 1]) can be from a point.
inline constexpr double kNoReferenceDistance = 10000.0;
// Every modularity exceeds this (Q >= -1/2), so the first member always
// starts the list.
inline constexpr double kBelowEveryModularity = -1.0;

// The indices of the highest values, in order: a value above the best so far
// starts the list anew; one within kModularityTie below or equal to it joins,
// at most nine, with "Error! There are so many solutions with maxQ\n" for
// every further one.
SolutionList listMaxQ(const std::vector<double>& qValues, MessageSink console);

// Each member's smallest Euclidean distance to a reference point, starting
// from kNoReferenceDistance (which an empty reference list leaves).
std::vector<double> referenceDistances(std::span<const Individual> archive,
                                       const std::vector<ReferencePoint>& references);

// The members farthest from their nearest reference point, ties within
// kDistanceTie below the best included, silently at most nine. An empty
// archive gives an empty list.
SolutionList listMaxDistance(const std::vector<double>& distances);

}  // namespace commpare
