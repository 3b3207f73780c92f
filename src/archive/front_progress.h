#pragma once

#include <span>
#include <utility>
#include <vector>

#include "model/individual.h"

namespace commpare {

// Two objective values, both minimised.
struct FrontPoint {
    double first = 0.0;
    double second = 0.0;
};

// Marks the members that are vertices of the front's lower-left convex hull:
// those that minimise w1 a + w2 b for some weights w1, w2 >= 0, not both 0,
// over the members' values (a, b), and each member whose values equal such a
// vertex's. Members with a value that is not a number are never marked.
// For objectives 16 and 17 these are the members that maximise modularity
// at some resolution. O(m log m).
void markLowerHull(std::span<const FrontPoint> points, std::vector<unsigned char>& onHull,
                   std::vector<int>& scratch);

// For each member, the distance to the nearest other member, |Δa| / span a +
// |Δb| / span b over the values (a spans of 0 count as 1), found among its
// neighbours in the order of (a, b); 0 for a member equal to another, infinity
// for a lone member or one with a value that is not a number. O(m log m).
void nearestGaps(std::span<const FrontPoint> points, std::vector<double>& gaps,
                 std::vector<int>& scratch);

// For each point, how far its second value lies above the lower-left hull
// (onHull as markLowerHull marks it) at its first value, over the span of the
// second values: 0 for a vertex, the hull running level right of its lowest
// vertex; infinity for a point with a value that is not a number. For
// objectives 16 and 17 it is how far the point's modularity falls short of
// the front's best at the resolution of the hull's segment beneath it.
// O(m log m).
void hullHeights(std::span<const FrontPoint> points, std::span<const unsigned char> onHull,
                 std::vector<double>& heights, std::vector<int>& scratch);

// The convex hull of the archive's front as it stood when taken, to tell
// whether later points reach beyond it: a point improves on the best weighted
// sum w1 a + w2 b (w1, w2 >= 0) of the points taken for some weights, by more
// than the tolerance. Exactly, (a, b) extends the snapshot when (a + εa,
// b + εb) lies outside the region of the points taken plus every point above
// and to the right of them, convexly closed: left of its leftmost vertex,
// below its lowest, or strictly below a segment of the lower-left hull. εa and
// εb are a hundredth of the spans of the first and second values taken (both
// objectives minimised). For objectives 16 and 17 the snapshot is extended
// when the modularity at some resolution rises by more than the slack, so
// that new partitions which no resolution prefers do not count. Nothing taken: every point extends
// it. O(m log m) to take m points, O(log m) per question.
class FrontSnapshot {
  public:
    static constexpr double kTolerance = 1e-2;

    void take(std::span<const Individual> members);
    bool extendedBy(double first, double second) const;

  private:
    // The hull's distinct vertices by ascending first value (and so by
    // descending second value).
    std::vector<FrontPoint> vertices_;
    std::vector<FrontPoint> points_;
    std::vector<unsigned char> onHull_;
    std::vector<int> scratch_;
    double firstSlack_ = 0.0;
    double secondSlack_ = 0.0;
};

}  // namespace commpare
