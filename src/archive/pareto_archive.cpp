/*
 * Keeps a bounded set of individuals that do not dominate one another, and decides for each
 * candidate whether it enters and whom it displaces. Both updateArchive overloads lead to offer,
 * which refuses a dominated candidate, replaces the members it beats, appends while there is room,
 * or else looks for one victim. That victim comes from the most crowded grid cell or, with
 * spreadScales_ set and a key given, from scaleVictim. beside_ runs parallel to members_ but is
 * updated only when a key is passed, so the two stay in step only if keys are given throughout.
 * Each accepted candidate ends in rebuildGrid, because the cells store positions in members_.
 */
#include "archive/pareto_archive.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "archive/front_progress.h"

namespace commpare {

ParetoArchive::ParetoArchive(MessageSink messages) : messages_(messages) {}

// These are the extents of the whole grid per axis, not of one cell; cellCoordinate does the
// division into cells. Replacing a tiny span by 1 keeps cellIndexOf from dividing by almost
// nothing.
std::pair<double, double> ParetoArchive::cellWidths() const {
    double w1 = bounds_.firstMax - bounds_.firstMin;
    if (w1 < kMinimumSpan) {
        w1 = 1.0;
    }
    double w2 = bounds_.secondMax - bounds_.secondMin;
    if (w2 < kMinimumSpan) {
        w2 = 1.0;
    }
    return {w1, w2};
}

// x is the position within the bounds, 0 at the minimum and 1 at the maximum. A value above 1 is
// reported, then still converted.
int ParetoArchive::cellCoordinate(double x) {
    if (x > 1.0) {
        messages_.put("ERROR!\n");
    }
    const double scaled = x * kCellsPerAxis;
    // Converting a double without an int truncation is undefined in C++; such
    // values get what the processor's truncating conversion gives them.
    if (!(scaled > static_cast<double>(INT_MIN) - 1.0 &&
          scaled < static_cast<double>(INT_MAX) + 1.0)) {
        return INT_MIN;
    }
    int k = static_cast<int>(scaled);
    // The maximum itself falls one past the end and belongs to the last cell: with ten cells, x =
    // 1.0 gives 10 and becomes 9, while 0.37 gives 3.
    if (k == kCellsPerAxis) {
        k = kCellsPerAxis - 1;
    }
    return k;
}

// The result is a valid coordinate for any x, so cells_ can be indexed with it; INT_MIN, and with
// it NaN, lands in cell 0. report governs just the message written here, not the one in
// cellCoordinate.
int ParetoArchive::clampedCoordinate(double x, bool report) {
    const int k = cellCoordinate(x);
    if (k >= 0 && k < kCellsPerAxis) {
        return k;
    }
    if (report) {
        messages_.put("ERROR!\n");
    }
    return std::clamp(k, 0, kCellsPerAxis - 1);
}

int ParetoArchive::cellIndexOf(double a, double b, double lowA, double lowB, double widthA,
                               double widthB, bool report) {
    const int row = clampedCoordinate((a - lowA) / widthA, report);
    const int column = clampedCoordinate((b - lowB) / widthB, report);
    return row * kCellsPerAxis + column;
}

// Recomputes the bounds from scratch, so they also shrink when an extreme member leaves. The
// widths must be read after that, since cellWidths works from bounds_.
void ParetoArchive::rebuildGrid() {
    bounds_ = ObjectiveBounds::of(members_, kBoundSeed);
    const auto [w1, w2] = cellWidths();
    for (GridCell& c : cells_) {
        c.clear();
    }
    for (int i = 0; i < size(); ++i) {
        const Individual& member = members_[i];
        const int index = cellIndexOf(member.firstObjectiveValue(), member.secondObjectiveValue(),
                                      bounds_.firstMin, bounds_.secondMin, w1, w2, true);
        cells_[index].add(i);
    }
}

// Without a key, offer leaves beside_ untouched and uses the grid to choose a victim.
void ParetoArchive::updateArchive(const Individual& candidate, int archiveSize) {
    offer(candidate, archiveSize, nullptr, 0);
}

void ParetoArchive::updateArchive(const Individual& candidate, int archiveSize, std::uint64_t key,
                                  int communities) {
    offer(candidate, archiveSize, &key, communities);
}

// The labels belong to position i, which must exist in beside_. The returned reference is good
// until a later offer moves or replaces the entries.
std::vector<int>& ParetoArchive::keepMemberLabels(int i, std::vector<int> labels) {
    Beside& kept = beside_[static_cast<std::size_t>(i)];
    kept.labels = std::move(labels);
    kept.labelsKept = true;
    return kept.labels;
}

int ParetoArchive::keptLabelCount() const {
    return static_cast<int>(std::count_if(beside_.begin(), beside_.end(),
                                          [](const Beside& kept) { return kept.labelsKept; }));
}

void ParetoArchive::dropMemberLabels() {
    for (Beside& kept : beside_) {
        // Assigning an empty vector gives the memory back, where clear() would keep the capacity.
        kept.labels = std::vector<int>();
        kept.labelsKept = false;
    }
}

// Neither value is larger: a point with equal values counts as dominated by
// the one that came first.
bool ParetoArchive::weaklyDominates(const Individual& a, const Individual& b) {
    return a.firstObjectiveValue() <= b.firstObjectiveValue() &&
           a.secondObjectiveValue() <= b.secondObjectiveValue();
}

void ParetoArchive::offer(const Individual& candidate, int archiveSize, const std::uint64_t* key,
                          int communities) {
    const bool weak = spreadScales_ && key != nullptr;
    for (const Individual& member : members_) {
        // Returning here precedes any change, so a refused candidate leaves members, grid and
        // bounds as they were.
        if (weak ? weaklyDominates(member, candidate) : member.dominates(candidate)) {
            return;
        }
    }

    // Dominated members are swapped behind the survivors, which keep their
    // order; the first freed slot then takes the candidate, reusing its
    // storage.
    std::size_t kept = 0;
    for (std::size_t r = 0; r < members_.size(); ++r) {
        const bool beaten = weak ? weaklyDominates(candidate, members_[r]) &&
                                       !weaklyDominates(members_[r], candidate)
                                 : candidate.dominates(members_[r]);
        if (!beaten) {
            if (kept != r) {
                // With members A B C D and B and C beaten, D swaps with B to give A D C B; the
                // candidate then takes C's slot and the resize drops B.
                std::swap(members_[kept], members_[r]);
                if (key != nullptr) {
                    std::swap(beside_[kept], beside_[r]);
                }
            }
            ++kept;
        }
    }
    // At least one member was beaten, so the archive does not grow and capacity need not be
    // checked.
    if (kept < members_.size()) {
        members_[kept] = candidate;
        members_.resize(kept + 1);
        if (key != nullptr) {
            beside_[kept] = Beside{*key, communities, false, {}};
            beside_.resize(kept + 1);
        }
        rebuildGrid();
        return;
    }

    const auto capacity = static_cast<std::uint32_t>(archiveSize);
    if (members_.size() < capacity) {
        members_.push_back(candidate);
        if (key != nullptr) {
            beside_.push_back(Beside{*key, communities, false, {}});
        }
        rebuildGrid();
        return;
    }

    // scaleVictim returns size() when the candidate itself is the one to go; nothing has been
    // changed by then.
    if (spreadScales_ && key != nullptr) {
        const int victim = scaleVictim(candidate, communities);
        if (victim < size()) {
            replaceMember(victim, candidate, key, communities);
        }
        return;
    }

    // Full archive. The candidate is placed under the bounds widened by it,
    // each member under the bounds of the last rebuild, which are those of the
    // cell holding it.
    const ObjectiveBounds saved = bounds_;
    // Must be read before extendBounds, because cellWidths uses the current bounds_ and the
    // members have to be located under the old ones.
    const auto [w1old, w2old] = cellWidths();
    extendBounds(candidate);
    const auto [w1new, w2new] = cellWidths();
    const int candidateCount =
        cells_[cellIndexOf(candidate.firstObjectiveValue(), candidate.secondObjectiveValue(),
                           bounds_.firstMin, bounds_.secondMin, w1new, w2new, false)]
            .size();

    int victim = -1;
    int victimCount = 0;
    for (int i = 0; i < size(); ++i) {
        const Individual& member = members_[i];
        const int cell = cellIndexOf(member.firstObjectiveValue(), member.secondObjectiveValue(),
                                     saved.firstMin, saved.secondMin, w1old, w2old, false);
        const int memberCount = cells_[cell].size();
        // The margin of 1 counts the candidate's own arrival: if its cell holds 2, a victim's cell
        // needs at least 4, leaving 3 and 3. On equal counts the member with the lowest index is
        // taken.
        if (memberCount > candidateCount + 1 && (victim < 0 || memberCount > victimCount)) {
            victim = i;
            victimCount = memberCount;
        }
    }
    if (victim >= 0) {
        replaceMember(victim, candidate, key, communities);
        return;
    }

    // No cell is crowded enough, so the candidate is refused. The bounds go back to those cells_
    // was filled under, which the next call relies on.
    bounds_ = saved;
}

void ParetoArchive::replaceMember(int victim, const Individual& candidate, const std::uint64_t* key,
                                  int communities) {
    // The victim moves to the end, the members behind it move up one place,
    // and its slot takes the candidate.
    std::rotate(members_.begin() + victim, members_.begin() + victim + 1, members_.end());
    members_.back() = candidate;
    if (key != nullptr) {
        std::rotate(beside_.begin() + victim, beside_.begin() + victim + 1, beside_.end());
        beside_.back() = Beside{*key, communities, false, {}};
    }
    rebuildGrid();
}

// Judges the members and the candidate together and returns the index of the one to drop, where m
// stands for the candidate. Points off the hull that share a community count go first, then those
// whose count leaves the smallest gap.
int ParetoArchive::scaleVictim(const Individual& candidate, int communities) {
    const int m = size();
    const int all = m + 1;
    points_.clear();
    for (const Individual& member : members_) {
        points_.push_back({member.firstObjectiveValue(), member.secondObjectiveValue()});
    }
    points_.push_back({candidate.firstObjectiveValue(), candidate.secondObjectiveValue()});
    // hullHeights needs the marks made here. All three calls use order_ as scratch, so it is
    // refilled afterwards for the sort by count.
    markLowerHull(std::span<const FrontPoint>(points_), onHull_, order_);
    nearestGaps(std::span<const FrontPoint>(points_), gaps_, order_);
    hullHeights(std::span<const FrontPoint>(points_), onHull_, heights_, order_);
    auto count = [&](int i) {
        return i < m ? beside_[static_cast<std::size_t>(i)].communities : communities;
    };
    order_.resize(static_cast<std::size_t>(all));
    for (int i = 0; i < all; ++i) {
        order_[static_cast<std::size_t>(i)] = i;
    }
    std::sort(order_.begin(), order_.end(),
              [&](int i, int j) { return count(i) < count(j) || (count(i) == count(j) && i < j); });
    constexpr double kCannotGo = std::numeric_limits<double>::infinity();
    // If each point is a hull vertex or the sole holder of the lowest or highest count, this start
    // value stands and the candidate is refused.
    int victim = m;
    double victimCost = kCannotGo;
    bool found = false;
    for (int p = 0; p < all; ++p) {
        const int i = order_[static_cast<std::size_t>(p)];
        if (onHull_[static_cast<std::size_t>(i)] != 0) {
            continue;
        }
        const int c = count(i);
        // After the sort equal counts are adjacent, so looking at both neighbours is enough.
        const bool shared =
            (p > 0 && count(order_[p - 1]) == c) || (p + 1 < all && count(order_[p + 1]) == c);
        double cost = 0.0;
        if (!shared) {
            // The sole holder of the smallest or largest count is kept, so the range of counts
            // does not narrow.
            if (p == 0 || p + 1 == all) {
                continue;
            }
            // The ratio between the counts on either side is the gap that removal would leave.
            // With 10, 11, 12 dropping 11 costs 1.2; with 2, 4, 8 dropping 4 costs 4. The max
            // avoids dividing by a count of 0.
            cost = static_cast<double>(count(order_[p + 1])) /
                   static_cast<double>(std::max(count(order_[p - 1]), 1));
        }
        const auto at = static_cast<std::size_t>(i);
        const auto kept = static_cast<std::size_t>(victim);
        // Equal costs are settled by the greater height above the hull, then the smaller gap, then
        // the lower index, so of two otherwise equal points the earlier one goes. A point with a
        // NaN value has infinite height and loses first among equal costs.
        const bool better =
            !found || cost < victimCost ||
            (cost == victimCost &&
             (heights_[at] > heights_[kept] ||
              (heights_[at] == heights_[kept] &&
               (gaps_[at] < gaps_[kept] || (gaps_[at] == gaps_[kept] && i < victim)))));
        if (better) {
            victim = i;
            victimCost = cost;
            found = true;
        }
    }
    return victim;
}

}  // namespace commpare
