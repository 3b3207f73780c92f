#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace commpare {

// The cell of a group when its link weight is all a tally keeps of it.
struct LinkTally {
    double tally;
};

// Per group, the share of the links of one node (or of one group's members)
// that reach it, in the `tally` of the group's cell, with touched() listing
// the groups in order of first link, so that clearing costs only what was
// added. A cell may keep more of its group beside the tally (label
// propagation keeps each label's summed degree there, so that a visit reads
// both from one place); clear resets the tallies only. Shares must be above
// 0. Label propagation, the Leiden optimiser, the community graph and the
// guided majority move all count through add.
template <typename Cell = LinkTally>
class NeighbourTally {
  public:
    using Share = decltype(Cell::tally);

    std::vector<Cell> cells;

    // Room for groups 0 .. groups - 1; new cells start zeroed.
    void fit(int groups) {
        const auto size = static_cast<std::size_t>(groups);
        if (cells.size() < size) {
            cells.resize(size, Cell{});
        }
        // Each group is listed once, and add writes one place past the list.
        if (room_.size() < size + 1) {
            room_.resize(size + 1);
        }
    }

    // Calls links(share), where links calls share(group, weight) for each
    // link to count: the weight goes into the group's tally, and a group
    // met for the first time joins touched(). The list's length stays in a
    // register through the calls, and every group is written at its end and
    // kept only when new, so that counting a link takes no branch.
    template <typename Links>
    [[gnu::always_inline]] void add(Links&& links) {
        Cell* const cell = cells.data();
        int* const touched = room_.data();
        int count = touchedCount_;
        links([cell, touched, &count](int group, Share weight) {
            touched[count] = group;
            count += cell[group].tally == 0 ? 1 : 0;
            cell[group].tally += weight;
        });
        touchedCount_ = count;
    }

    Share operator[](int group) const { return cells[group].tally; }
    std::span<const int> touched() const {
        return {room_.data(), static_cast<std::size_t>(touchedCount_)};
    }

    void clear() {
        for (int t = 0; t < touchedCount_; ++t) {
            cells[room_[t]].tally = 0;
        }
        touchedCount_ = 0;
    }

  private:
    std::vector<int> room_;  // touched() and one place more
    int touchedCount_ = 0;
};

}  // namespace commpare
