#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "model/individual.h"

namespace commpare::testing_support {

// The archive update written out as plainly as possible: cells hold full
// copies of the members, every member's cell is recomputed from the bounds,
// removals erase one element at a time. Finite objective values only (a
// non-finite value would make the int conversions below undefined).
class ReferenceArchive {
  public:
    explicit ReferenceArchive(std::FILE* messages) : messages_(messages) {}

    std::vector<Individual> archive;
    std::array<std::vector<Individual>, 100> cells;
    double firstMin = 1.0e9;
    double firstMax = -1.0e9;
    double secondMin = 1.0e9;
    double secondMax = -1.0e9;

    // The bounds widened to include both values of `ind`: each bound is the
    // smaller (larger) of itself and the value. Finite values only.
    void extendBounds(const Individual& ind) {
        firstMin = std::min(firstMin, ind.firstObjectiveValue());
        firstMax = std::max(firstMax, ind.firstObjectiveValue());
        secondMin = std::min(secondMin, ind.secondObjectiveValue());
        secondMax = std::max(secondMax, ind.secondObjectiveValue());
    }

    std::pair<double, double> cellWidths() const {
        double w1 = firstMax - firstMin;
        if (w1 < 1e-12) {
            w1 = 1.0;
        }
        double w2 = secondMax - secondMin;
        if (w2 < 1e-12) {
            w2 = 1.0;
        }
        return {w1, w2};
    }

    int cellCoordinate(double x) {
        if (x > 1.0) {
            std::fputs("ERROR!\n", messages_);
        }
        int k = static_cast<int>(x * 10.0);
        if (k == 10) {
            k = 9;
        }
        return k;
    }

    int cellOf(const Individual& ind, double lowA, double lowB, double w1, double w2) {
        const int row = cellCoordinate((ind.firstObjectiveValue() - lowA) / w1);
        const int column = cellCoordinate((ind.secondObjectiveValue() - lowB) / w2);
        return row * 10 + column;
    }

    // The bounds of a rebuild: the least and the greatest value of each
    // objective over the archive, the seed 1e9 counting among the values for
    // the least and -1e9 for the greatest.
    void rebuildBounds() {
        std::vector<double> first{1.0e9};
        std::vector<double> second{1.0e9};
        for (const Individual& m : archive) {
            first.push_back(m.firstObjectiveValue());
            second.push_back(m.secondObjectiveValue());
        }
        firstMin = *std::min_element(first.begin(), first.end());
        secondMin = *std::min_element(second.begin(), second.end());
        first.front() = -1.0e9;
        second.front() = -1.0e9;
        firstMax = *std::max_element(first.begin(), first.end());
        secondMax = *std::max_element(second.begin(), second.end());
    }

    void rebuildGrid() {
        rebuildBounds();
        const auto [w1, w2] = cellWidths();
        for (auto& c : cells) {
            c.clear();
        }
        for (const Individual& m : archive) {
            const int row = cellCoordinate((m.firstObjectiveValue() - firstMin) / w1);
            if (row < 0 || row > 9) {
                std::fputs("ERROR!\n", messages_);
            }
            const int column = cellCoordinate((m.secondObjectiveValue() - secondMin) / w2);
            if (column < 0 || column > 9) {
                std::fputs("ERROR!\n", messages_);
            }
            cells[row * 10 + column].push_back(m);
        }
    }

    void updateArchive(const Individual& candidate, int archiveSize) {
        for (const Individual& m : archive) {
            if (m.dominates(candidate)) {
                return;
            }
        }
        bool removed = false;
        std::size_t i = 0;
        while (i < archive.size()) {
            if (candidate.dominates(archive[i])) {
                archive.erase(archive.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
        if (removed) {
            archive.push_back(candidate);
            rebuildGrid();
            return;
        }
        if (static_cast<std::uint32_t>(archive.size()) < static_cast<std::uint32_t>(archiveSize)) {
            archive.push_back(candidate);
            rebuildGrid();
            return;
        }
        const double savedFirstMin = firstMin;
        const double savedFirstMax = firstMax;
        const double savedSecondMin = secondMin;
        const double savedSecondMax = secondMax;
        const auto [w1old, w2old] = cellWidths();
        extendBounds(candidate);
        const auto [w1new, w2new] = cellWidths();
        const int nC =
            static_cast<int>(cells[cellOf(candidate, firstMin, secondMin, w1new, w2new)].size());
        int victim = -1;
        int victimCount = 0;
        for (std::size_t m = 0; m < archive.size(); ++m) {
            const int nM = static_cast<int>(
                cells[cellOf(archive[m], savedFirstMin, savedSecondMin, w1old, w2old)].size());
            if (nM > nC + 1) {
                if (victim < 0 || nM > victimCount) {
                    victim = static_cast<int>(m);
                    victimCount = nM;
                }
            }
        }
        if (victim >= 0) {
            archive.erase(archive.begin() + victim);
            archive.push_back(candidate);
            rebuildGrid();
            return;
        }
        firstMin = savedFirstMin;
        firstMax = savedFirstMax;
        secondMin = savedSecondMin;
        secondMax = savedSecondMax;
    }

  private:
    std::FILE* messages_;
};

}  // namespace commpare::testing_support
