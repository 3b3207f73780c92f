#include "archive/pareto_archive.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "archive/front_progress.h"

namespace commpare {

ParetoArchive::ParetoArchive(MessageSink messages) : messages_(messages) {}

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
    if (k == kCellsPerAxis) {
        k = kCellsPerAxis - 1;
    }
    return k;
}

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

void ParetoArchive::updateArchive(const Individual& candidate, int archiveSize) {
    offer(candidate, archiveSize, nullptr);
}

void ParetoArchive::updateArchive(const Individual& candidate, int archiveSize, std::uint64_t key) {
    offer(candidate, archiveSize, &key);
}

void ParetoArchive::keepMemberLabels(int i, std::vector<int> labels) {
    Beside& kept = beside_[static_cast<std::size_t>(i)];
    kept.labels = std::move(labels);
    kept.labelsKept = true;
}

void ParetoArchive::dropMemberLabels() {
    for (Beside& kept : beside_) {
        kept.labels = std::vector<int>();
        kept.labelsKept = false;
    }
}

void ParetoArchive::offer(const Individual& candidate, int archiveSize, const std::uint64_t* key) {
    for (const Individual& member : members_) {
        if (member.dominates(candidate)) {
            return;
        }
    }

    // Dominated members are swapped behind the survivors, which keep their
    // order; the first freed slot then takes the candidate, reusing its
    // storage.
    std::size_t kept = 0;
    for (std::size_t r = 0; r < members_.size(); ++r) {
        if (!candidate.dominates(members_[r])) {
            if (kept != r) {
                std::swap(members_[kept], members_[r]);
                if (key != nullptr) {
                    std::swap(beside_[kept], beside_[r]);
                }
            }
            ++kept;
        }
    }
    if (kept < members_.size()) {
        members_[kept] = candidate;
        members_.resize(kept + 1);
        if (key != nullptr) {
            beside_[kept] = Beside{*key, false, {}};
            beside_.resize(kept + 1);
        }
        rebuildGrid();
        return;
    }

    const auto capacity = static_cast<std::uint32_t>(archiveSize);
    if (members_.size() < capacity) {
        members_.push_back(candidate);
        if (key != nullptr) {
            beside_.push_back(Beside{*key, false, {}});
        }
        rebuildGrid();
        return;
    }

    // Full archive. The candidate is placed under the bounds widened by it,
    // each member under the bounds of the last rebuild, which are those of the
    // cell holding it.
    const ObjectiveBounds saved = bounds_;
    const auto [w1old, w2old] = cellWidths();
    extendBounds(candidate);
    const auto [w1new, w2new] = cellWidths();
    const int candidateCount =
        cells_[cellIndexOf(candidate.firstObjectiveValue(), candidate.secondObjectiveValue(),
                           bounds_.firstMin, bounds_.secondMin, w1new, w2new, false)]
            .size();

    int victim = -1;
    int victimCount = 0;
    // The guided archive's victim: of the most crowded cell's members off
    // the front's convex hull, the one nearest another member.
    std::vector<int>& cellOf = hullScratch_;
    if (spareHull_) {
        markLowerHull(members_, onHull_, cellOf);
        nearestGaps(members_, gaps_, cellOf);
        cellOf.resize(members_.size());
    }
    for (int i = 0; i < size(); ++i) {
        const Individual& member = members_[i];
        const int cell = cellIndexOf(member.firstObjectiveValue(), member.secondObjectiveValue(),
                                     saved.firstMin, saved.secondMin, w1old, w2old, false);
        const int memberCount = cells_[cell].size();
        if (spareHull_) {
            cellOf[i] = cell;
        }
        if (memberCount > candidateCount + 1 && (victim < 0 || memberCount > victimCount)) {
            victim = i;
            victimCount = memberCount;
        }
    }
    if (spareHull_ && victim >= 0) {
        const int crowded = cellOf[victim];
        int spared = -1;
        for (int i = 0; i < size(); ++i) {
            if (cellOf[i] == crowded && onHull_[i] == 0 &&
                (spared < 0 || gaps_[i] < gaps_[spared])) {
                spared = i;
            }
        }
        if (spared >= 0) {
            victim = spared;
        }
    }

    if (victim >= 0) {
        // The victim moves to the end, the members behind it move up one place,
        // and its slot takes the candidate.
        std::rotate(members_.begin() + victim, members_.begin() + victim + 1, members_.end());
        members_.back() = candidate;
        if (key != nullptr) {
            std::rotate(beside_.begin() + victim, beside_.begin() + victim + 1, beside_.end());
            beside_.back() = Beside{*key, false, {}};
        }
        rebuildGrid();
        return;
    }

    bounds_ = saved;
}

}  // namespace commpare
