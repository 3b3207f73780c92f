#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "archive/front_progress.h"
#include "archive/objective_bounds.h"
#include "model/individual.h"
#include "model/message_sink.h"

namespace commpare {

// One cell of the 10 x 10 hyper-grid over the archive's objective values. It
// lists the archive positions of the members that fall into it, in archive
// order; the members themselves stay in the archive.
class GridCell {
  public:
    int size() const { return static_cast<int>(positions_.size()); }
    // Archive position of the cell's i-th member, 0 <= i < size().
    int position(int i) const { return positions_[i]; }
    const std::vector<int>& positions() const { return positions_; }

    void add(int archivePosition) { positions_.push_back(archivePosition); }
    // Empties the cell and keeps its storage for the next rebuild.
    void clear() { positions_.clear(); }

  private:
    std::vector<int> positions_;
};

// The Pareto archive: the candidates that no other member dominates (both
// objectives minimised), at most archiveSize of them, overlaid with a 10 x 10
// grid over the rectangle their two objective values span. Members keep the
// order in which they arrived; a removal closes the gap. Cell 10 * row +
// column holds the members whose first value falls in row and second value in
// column, in archive order. After every accepted candidate the grid is
// rebuilt from scratch: O(archive size + 100), no genome copied.
class ParetoArchive {
  public:
    static constexpr int kCellsPerAxis = 10;
    static constexpr int kCellCount = kCellsPerAxis * kCellsPerAxis;
    // Bounds of a rebuild start here, so that values beyond them are not
    // fully covered: with every first value above 1.0e9, firstMin stays 1.0e9.
    static constexpr double kBoundSeed = 1.0e9;
    // Below this a span counts as degenerate and is replaced by 1.0, which
    // maps every member to coordinate 0.
    static constexpr double kMinimumSpan = 1e-12;

    // "ERROR!\n" lines for members outside the grid go to messages.
    explicit ParetoArchive(MessageSink messages = stdout);

    // Offers a copy of candidate, whose two objective values are set:
    // 1. a member dominates it: rejected, nothing changes (bounds included);
    // 2. it dominates members: they are removed in order, it is appended;
    // 3. fewer members than archiveSize, read as unsigned (a negative value
    //    is no limit): it is appended;
    // 4. full: the earliest member of the most crowded cell gives up its place,
    //    but only when that cell holds at least two more members than the cell
    //    the candidate falls into under bounds widened by the candidate;
    //    otherwise it is rejected and the bounds are restored exactly.
    // Each acceptance is followed by one rebuildGrid. O(archive size).
    void updateArchive(const Individual& candidate, int archiveSize);
    // The same, keeping `key` (the candidate's partitionKey) and its number of
    // communities beside the member, in step with the members as they move
    // and leave, for memberKey and memberCommunities. A run offers all its
    // candidates one way or all the other.
    void updateArchive(const Individual& candidate, int archiveSize, std::uint64_t key,
                       int communities = 0);
    // The key kept beside member i (keyed offers only).
    std::uint64_t memberKey(int i) const { return beside_[static_cast<std::size_t>(i)].key; }
    int memberCommunities(int i) const { return beside_[static_cast<std::size_t>(i)].communities; }
    // Labels a keyed run has kept beside member i (its genes decoded, so that
    // a member chosen again and again is decoded once), or nullptr while none
    // are kept. A new member has none; they follow the member as its key does.
    const std::vector<int>* memberLabels(int i) const {
        const Beside& kept = beside_[static_cast<std::size_t>(i)];
        return kept.labelsKept ? &kept.labels : nullptr;
    }
    // Keeps `labels` beside member i; returns where they are kept, for a
    // caller that fills them later.
    std::vector<int>& keepMemberLabels(int i, std::vector<int> labels);
    // How many members have labels kept beside them. O(size()).
    int keptLabelCount() const;
    // Frees every member's kept labels.
    void dropMemberLabels();

    // A full archive that keeps the front spread across scales (keyed offers
    // only). The grid no longer decides who leaves: the candidate and every
    // member compete, and the one whose leaving widens the gaps between the
    // front's community counts least goes (which may be the candidate, then
    // rejected). Vertices of the lower-left convex hull of the members and
    // the candidate (markLowerHull: the partitions of highest Q at some
    // resolution, for objectives 16 and 17) never go. A count that another
    // member or the candidate shares costs nothing to lose; otherwise the
    // cost is the ratio of its neighbouring counts, and the coarsest and
    // finest counts cannot go. Of equal costs, the one farthest above the hull
    // goes (hullHeights: the worst at its best resolution, for objectives 16
    // and 17), then the one nearest another point (nearestGaps), then the
    // earliest, the candidate counting as last.
    // Such an archive also holds weakly nondominated members only: a
    // candidate that a member matches or beats in both values is refused,
    // and one that matches or beats a member in both and beats it in one
    // removes it, so that partitions of equal values on one objective (the
    // out-degree fractions take few values) cannot fill it with points off
    // the front.
    // Off by default: the grid's most crowded cell gives up its earliest
    // member, and only strict dominance refuses or removes. O(m log m) per
    // offer to a full archive of m members.
    void spreadAcrossScales(bool spread) { spreadScales_ = spread; }

    const std::vector<Individual>& members() const { return members_; }
    // Direct access for the final rescaling and selection; the grid is not
    // kept in step with changes made through it.
    std::vector<Individual>& members() { return members_; }
    int size() const { return static_cast<int>(members_.size()); }

    // Cell 10 * row + column, 0 <= index < 100.
    const GridCell& cell(int index) const { return cells_[index]; }
    // The i-th member of a cell, by value or by reference.
    Individual copyMember(int cellIndex, int i) const { return cellMember(cellIndex, i); }
    const Individual& cellMember(int cellIndex, int i) const {
        return members_[cells_[cellIndex].position(i)];
    }

    double firstMin() const { return bounds_.firstMin; }
    double firstMax() const { return bounds_.firstMax; }
    double secondMin() const { return bounds_.secondMin; }
    double secondMax() const { return bounds_.secondMax; }

    // Widens the bounds to include both objective values of individual.
    void extendBounds(const Individual& individual) { bounds_.extend(individual); }
    // Spans of the first and second objective values; a span below 1e-12
    // (or negative, as for unset bounds) counts as 1.0.
    std::pair<double, double> cellWidths() const;
    // Row or column of a value scaled into [0, 1]: x * 10 truncated toward
    // zero, with 10 lowered to 9, so the last cell is closed [0.9, 1.0].
    // Writes "ERROR!\n" for x above 1.0 and still returns its truncation
    // (1.2 gives 12). There is no check at the lower end. A product with no
    // int truncation (not a number, beyond the int range) gives INT_MIN, the
    // value the hardware's truncation produces.
    int cellCoordinate(double x);
    // Recomputes the bounds from the members (seeded with +-1.0e9), then
    // refills all 100 cells in archive order. A row or column outside 0..9,
    // which only non-finite values produce, is reported with "ERROR!\n" and
    // clamped into the grid.
    void rebuildGrid();

  private:
    // Cell of the values (a, b) under the given lower bounds and widths, row
    // and column clamped into 0..9; with report, a row or column that needed
    // clamping is written as "ERROR!\n".
    int cellIndexOf(double a, double b, double lowA, double lowB, double widthA, double widthB,
                    bool report);
    int clampedCoordinate(double x, bool report);
    static bool weaklyDominates(const Individual& a, const Individual& b);
    // Both updateArchive forms; beside_ follows the members when key is set.
    void offer(const Individual& candidate, int archiveSize, const std::uint64_t* key,
               int communities);
    // The member that gives up its place to the candidate under
    // spreadAcrossScales, or size() for the candidate itself.
    int scaleVictim(const Individual& candidate, int communities);
    // Member victim leaves (those behind it move up one place) and the
    // candidate is appended.
    void replaceMember(int victim, const Individual& candidate, const std::uint64_t* key,
                       int communities);

    // What a keyed run keeps beside each member.
    struct Beside {
        std::uint64_t key = 0;
        int communities = 0;
        bool labelsKept = false;
        std::vector<int> labels;
    };

    MessageSink messages_;
    std::vector<Individual> members_;
    std::vector<Beside> beside_;
    std::array<GridCell, kCellCount> cells_{};
    ObjectiveBounds bounds_ = ObjectiveBounds::seeded(kBoundSeed);
    bool spreadScales_ = false;
    // Scratch of scaleVictim, kept between offers.
    std::vector<FrontPoint> points_;
    std::vector<unsigned char> onHull_;
    std::vector<double> gaps_;
    std::vector<double> heights_;
    std::vector<int> order_;
};

}  // namespace commpare
