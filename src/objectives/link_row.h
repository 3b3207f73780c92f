#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace commpare {

// The number of adjacency entries from the members of one community to the
// members of another community.
struct PairCount {
    int community;
    int count;
};

// One row of the link matrix: the non-zero off-diagonal entries E[c][d],
// d != c, of one community c, built from the community labels of its
// members' neighbours outside c, and put in ascending column order: columns
// that already ascend are only scanned; others are counted in a dense array
// (zero outside build()) and sorted by insertion when few, by a sweep of a
// bitmap when dense in their range, and otherwise left to the caller. Each
// costs O(number of columns). Buffers are reused from row to row.
class LinkRow {
  public:
    // Builds the row of a matrix with `columnCount` columns from `columns`,
    // one per adjacency entry. Columns that arrive in ascending order (the
    // common case when labels grow with node numbers) are only scanned; the
    // entries are formed when first asked for.
    void build(std::span<const int> columns, std::size_t columnCount);

    // The number of non-zero entries.
    std::size_t size() const { return size_; }
    // The entries in ascending column order, unless sorted() is false: a long
    // unordered row spread over many columns, whose entries come in the order
    // their columns first came, for the caller to sort.
    std::span<PairCount> entries();
    bool sorted() const { return sorted_; }

  private:
    void countUnordered(std::size_t columnCount);
    void sortByInsertion();
    void sortBySweep(int first, int last);

    // Rows up to this length are sorted by insertion.
    static constexpr std::size_t kShortRow = 32;

    std::span<const int> columns_;
    bool ascending_ = true;
    bool formed_ = false;
    bool sorted_ = true;
    std::size_t size_ = 0;
    std::vector<PairCount> entries_;
    // Entry counts by column, zero outside build().
    std::vector<int> counts_;
    // One bit per column, zero outside build().
    std::vector<std::uint64_t> columnBits_;
};

}  // namespace commpare
