/*
 * Measures the shape of a set of points with two minimised values: which lie on the lower-left
 * convex hull, how crowded each point is and how far it sits above that hull. markLowerHull comes
 * first, since hullHeights and FrontSnapshot::take read the marks it writes, while nearestGaps
 * stands alone. The three free functions size their output to the input, index for index, and
 * overwrite the scratch vector the caller lends. FrontSnapshot keeps the hull's distinct vertices
 * and a slack per axis from take, and extendedBy compares later points with them.
 */
#include "archive/front_progress.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace commpare {

namespace {

// The two values of point i.
double firstOf(std::span<const FrontPoint> points, int i) {
    return points[static_cast<std::size_t>(i)].first;
}
double secondOf(std::span<const FrontPoint> points, int i) {
    return points[static_cast<std::size_t>(i)].second;
}

}  // namespace

void markLowerHull(std::span<const FrontPoint> members, std::vector<unsigned char>& onHull,
                   std::vector<int>& scratch) {
    const int m = static_cast<int>(members.size());
    onHull.assign(static_cast<std::size_t>(m), 0);
    auto a = [&](int i) { return firstOf(members, i); };
    auto b = [&](int i) { return secondOf(members, i); };
    std::vector<int>& order = scratch;
    order.clear();
    for (int i = 0; i < m; ++i) {
        // NaN compares false with everything, which would break the strict ordering std::sort
        // requires, so such points stay out and keep their 0 mark.
        if (!std::isnan(a(i)) && !std::isnan(b(i))) {
            order.push_back(i);
        }
    }
    // Ordering by index last makes the order total, so equal points come out the same way each
    // time.
    std::sort(order.begin(), order.end(), [&](int i, int j) {
        return a(i) < a(j) || (a(i) == a(j) && (b(i) < b(j) || (b(i) == b(j) && i < j)));
    });
    // The lower hull, left to right (Andrew's monotone chain); its part that
    // falls, from the leftmost point to the lowest, is the lower-left hull.
    std::vector<int> chain;
    for (const int p : order) {
        if (!chain.empty() && a(chain.back()) == a(p) && b(chain.back()) == b(p)) {
            continue;  // an equal point: marked with its vertex below
        }
        while (chain.size() >= 2) {
            const int o = chain[chain.size() - 2];
            const int q = chain.back();
            // Positive when q lies strictly below the line from o to p. With o = (0,4), q = (1,1),
            // p = (4,0) it is 1*(-4) - (-3)*4 = 8 and q stays; with q = (2,2) it is 0, so a point
            // on a straight edge is dropped.
            const double cross = (a(q) - a(o)) * (b(p) - b(o)) - (b(q) - b(o)) * (a(p) - a(o));
            if (cross > 0.0) {
                break;
            }
            chain.pop_back();
        }
        chain.push_back(p);
    }
    // The leftmost point always counts. Slopes along the chain increase, so after the first edge
    // that does not fall, no later one falls and the scan can stop.
    std::size_t end = chain.empty() ? 0 : 1;
    while (end < chain.size() && b(chain[end]) < b(chain[end - 1])) {
        ++end;
    }
    // Members equal to a vertex sit next to it in the sorted order.
    std::size_t at = 0;
    // The chain is a subsequence of order, so at moves forward without restarting and the marking
    // stays linear after the sort.
    for (std::size_t k = 0; k < end; ++k) {
        const int vertex = chain[k];
        while (at < order.size() && (a(order[at]) < a(vertex) ||
                                     (a(order[at]) == a(vertex) && b(order[at]) < b(vertex)))) {
            ++at;
        }
        while (at < order.size() && a(order[at]) == a(vertex) && b(order[at]) == b(vertex)) {
            onHull[order[at]] = 1;
            ++at;
        }
    }
}

// Compares each point with its two neighbours in sorted order alone. Where the second value falls
// as the first rises, as along a front, a nearer point further away in that order is impossible.
void nearestGaps(std::span<const FrontPoint> members, std::vector<double>& gaps,
                 std::vector<int>& scratch) {
    const int m = static_cast<int>(members.size());
    gaps.assign(static_cast<std::size_t>(m), std::numeric_limits<double>::infinity());
    auto a = [&](int i) { return firstOf(members, i); };
    auto b = [&](int i) { return secondOf(members, i); };
    std::vector<int>& order = scratch;
    order.clear();
    for (int i = 0; i < m; ++i) {
        if (!std::isnan(a(i)) && !std::isnan(b(i))) {
            order.push_back(i);
        }
    }
    // A lone point has no neighbour to measure against and keeps the infinity set above.
    if (order.size() < 2) {
        return;
    }
    std::sort(order.begin(), order.end(), [&](int i, int j) {
        return a(i) < a(j) || (a(i) == a(j) && (b(i) < b(j) || (b(i) == b(j) && i < j)));
    });
    // The sort runs on the first value, so the range of the second needs its own scan, whereas the
    // first value's range can be read off the two ends.
    double lowB = b(order[0]);
    double highB = lowB;
    for (const int i : order) {
        lowB = std::min(lowB, b(i));
        highB = std::max(highB, b(i));
    }
    double spanA = a(order.back()) - a(order.front());
    double spanB = highB - lowB;
    // With a span of 0 the differences on that axis are 0 too; dividing by 1 makes them add 0
    // instead of NaN.
    spanA = spanA > 0.0 ? spanA : 1.0;
    spanB = spanB > 0.0 ? spanB : 1.0;
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        const int i = order[k];
        const int j = order[k + 1];
        const double gap = std::abs(a(j) - a(i)) / spanA + std::abs(b(j) - b(i)) / spanB;
        gaps[i] = std::min(gaps[i], gap);
        gaps[j] = std::min(gaps[j], gap);
    }
}

void FrontSnapshot::take(std::span<const Individual> members) {
    points_.clear();
    for (const Individual& member : members) {
        points_.push_back({member.firstObjectiveValue(), member.secondObjectiveValue()});
    }
    markLowerHull(points_, onHull_, scratch_);
    vertices_.clear();
    firstSlack_ = 0.0;
    secondSlack_ = 0.0;
    bool any = false;
    double lowA = 0.0, highA = 0.0, lowB = 0.0, highB = 0.0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const auto [a, b] = points_[i];
        if (std::isnan(a) || std::isnan(b)) {
            continue;
        }
        lowA = any ? std::min(lowA, a) : a;
        highA = any ? std::max(highA, a) : a;
        lowB = any ? std::min(lowB, b) : b;
        highB = any ? std::max(highB, b) : b;
        any = true;
        // Copies of a vertex are marked as well, so vertices_ can hold duplicates until the erase
        // below.
        if (onHull_[i] != 0) {
            vertices_.push_back({a, b});
        }
    }
    std::sort(vertices_.begin(), vertices_.end(), [](const FrontPoint& p, const FrontPoint& q) {
        return p.first < q.first || (p.first == q.first && p.second < q.second);
    });
    // Needs the sort before it, as std::unique compares neighbours only. A repeated vertex would
    // give extendedBy a segment of zero length.
    vertices_.erase(std::unique(vertices_.begin(), vertices_.end(),
                                [](const FrontPoint& p, const FrontPoint& q) {
                                    return p.first == q.first && p.second == q.second;
                                }),
                    vertices_.end());
    // The spans cover all points with two numbers, not just the vertices: first values from 0 to
    // 50 give a slack of 0.5.
    firstSlack_ = kTolerance * (highA - lowA);
    secondSlack_ = kTolerance * (highB - lowB);
}

bool FrontSnapshot::extendedBy(double first, double second) const {
    if (vertices_.empty()) {
        return true;
    }
    // The point is moved away from the improving side first, so it must beat the hull by more than
    // the slack. With vertices (0,10) and (10,0) and slacks of 0.1, (4,5.9) lies below the segment
    // but is tested as (4.1,6.0) against 5.9 and does not extend.
    const double x = first + firstSlack_;
    const double y = second + secondSlack_;
    // The region the hull covers: right of its leftmost vertex, above its
    // lowest, and on or above the segments between its vertices.
    if (x < vertices_.front().first || y < vertices_.back().second) {
        return true;
    }
    // x is not left of the first vertex here, so right is past begin() and std::prev below is
    // valid.
    const auto right = std::upper_bound(
        vertices_.begin(), vertices_.end(), x,
        [](double value, const FrontPoint& vertex) { return value < vertex.first; });
    // At or right of the lowest vertex the hull runs level, and y was already found not to be
    // below it. A single vertex ends here too.
    if (right == vertices_.end()) {
        return false;
    }
    const FrontPoint& p = *std::prev(right);
    const FrontPoint& q = *right;
    const double onSegment = p.second + (q.second - p.second) * (x - p.first) / (q.first - p.first);
    return y < onSegment;
}

// onHull must hold one mark per point, made from these same points. Without a marked point every
// height stays infinity.
void hullHeights(std::span<const FrontPoint> points, std::span<const unsigned char> onHull,
                 std::vector<double>& heights, std::vector<int>& scratch) {
    const int m = static_cast<int>(points.size());
    heights.assign(static_cast<std::size_t>(m), std::numeric_limits<double>::infinity());
    std::vector<int>& vertices = scratch;
    vertices.clear();
    double lowB = std::numeric_limits<double>::infinity();
    double highB = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < m; ++i) {
        const FrontPoint& p = points[static_cast<std::size_t>(i)];
        if (std::isnan(p.first) || std::isnan(p.second)) {
            continue;
        }
        lowB = std::min(lowB, p.second);
        highB = std::max(highB, p.second);
        if (onHull[static_cast<std::size_t>(i)] != 0) {
            vertices.push_back(i);
        }
    }
    if (vertices.empty()) {
        return;
    }
    auto at = [&](int i) -> const FrontPoint& { return points[static_cast<std::size_t>(i)]; };
    std::sort(vertices.begin(), vertices.end(), [&](int i, int j) {
        return at(i).first < at(j).first || (at(i).first == at(j).first && i < j);
    });
    const double span = highB - lowB > 0.0 ? highB - lowB : 1.0;
    for (int i = 0; i < m; ++i) {
        const FrontPoint& p = at(i);
        if (std::isnan(p.first) || std::isnan(p.second)) {
            continue;
        }
        // Taking the first vertex strictly to the right gives l.first <= p.first < r.first, so the
        // interpolation below does not divide by zero, even with duplicate vertices.
        const auto right =
            std::upper_bound(vertices.begin(), vertices.end(), p.first,
                             [&](double value, int vertex) { return value < at(vertex).first; });
        double hull;
        if (right == vertices.end()) {
            hull = at(vertices.back()).second;
        } else if (right == vertices.begin()) {
            hull = at(vertices.front()).second;
        } else {
            const FrontPoint& l = at(*std::prev(right));
            const FrontPoint& r = at(*right);
            hull = l.second + (r.second - l.second) * (p.first - l.first) / (r.first - l.first);
        }
        // Vertices get an exact 0, and the max absorbs rounding that would put a point slightly
        // under its segment. Between (0,10) and (10,0) the hull at 5 is 5, so (5,8) over a span of
        // 10 has height 0.3.
        heights[static_cast<std::size_t>(i)] =
            onHull[static_cast<std::size_t>(i)] != 0 ? 0.0 : std::max(0.0, p.second - hull) / span;
    }
}

}  // namespace commpare
