#pragma once

#include <cstdio>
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

// The indices of the highest values, in order: a value above the best so far
// starts the list anew; one within 0.00001 below or equal to it joins, at most
// nine, with "Error! There are so many solutions with maxQ\n" for every
// further one.
SolutionList listMaxQ(const std::vector<double>& qValues, MessageSink console);

// Picks the final solutions from the rescaled archive, by modularity or by
// distance from reference points. Reads the members' qValue (which the caller
// has set); writes their distance.
class SolutionSelector {
  public:
    explicit SolutionSelector(std::vector<Individual>& archive) : archive_(archive) {}

    // Members whose Q is the highest, ties within 0.00001 below the best
    // included; "Error! There are so many solutions with maxQ\n" for each tie
    // beyond the ninth. An empty archive gives an empty list.
    SolutionList selectMaxQ(MessageSink console = stdout) const;

    // Members farthest from their nearest reference point, ties within 1e-6
    // below the best included, silently at most nine. An empty archive gives an
    // empty list.
    SolutionList selectMaxDistance(const std::vector<ReferencePoint>& references);

    // distance = the smallest Euclidean distance to a reference point, starting
    // from 10000.0 (which an empty reference list leaves).
    void computeDistances(const std::vector<ReferencePoint>& references);

  private:
    std::vector<Individual>& archive_;
};

}  // namespace commpare
