#include "objectives/link_row.h"

#include <algorithm>
#include <bit>

namespace commpare {

void LinkRow::build(std::span<const int> columns, std::size_t columnCount) {
    columns_ = columns;
    formed_ = false;
    sorted_ = true;
    // One pass comparing each column with the one before: descents and
    // changes of column.
    const std::size_t n = columns.size();
    // Counters rather than flags, so that the loop becomes vector code.
    int descents = 0;
    int changes = 0;
    for (std::size_t i = 1; i < n; ++i) {
        descents += columns[i] < columns[i - 1] ? 1 : 0;
        changes += columns[i] != columns[i - 1] ? 1 : 0;
    }
    ascending_ = descents == 0;
    if (ascending_) {
        size_ = n == 0 ? 0 : static_cast<std::size_t>(changes) + 1;
        return;
    }
    countUnordered(columnCount);
}

std::span<PairCount> LinkRow::entries() {
    if (ascending_ && !formed_) {
        entries_.resize(size_);
        std::size_t out = 0;
        int last = -1;
        for (const int column : columns_) {
            if (column == last) {
                ++entries_[out - 1].count;
            } else {
                entries_[out++] = {column, 1};
                last = column;
            }
        }
        formed_ = true;
    }
    return {entries_.data(), size_};
}

// Counts in the dense array, then puts the entries in order by insertion
// (short rows) or by a bitmap sweep (rows dense in their column range).
void LinkRow::countUnordered(std::size_t columnCount) {
    if (counts_.size() < columnCount) {
        counts_.resize(columnCount, 0);
        columnBits_.resize(columnCount / 64 + 1, 0);
    }
    if (entries_.size() < columns_.size()) {
        entries_.resize(columns_.size());
    }
    std::size_t size = 0;
    for (const int column : columns_) {
        // Written always, kept when the column is new: no branch to miss.
        entries_[size] = {column, 0};
        size += static_cast<std::size_t>(counts_[column]++ == 0);
    }
    size_ = size;
    formed_ = true;
    int first = entries_[0].community;
    int last = first;
    for (std::size_t i = 0; i < size_; ++i) {
        PairCount& entry = entries_[i];
        entry.count = counts_[entry.community];
        first = std::min(first, entry.community);
        last = std::max(last, entry.community);
    }
    if (size_ <= kShortRow) {
        sortByInsertion();
    } else if (static_cast<std::size_t>(last / 64 - first / 64) <= size_) {
        sortBySweep(first, last);
    } else {
        sorted_ = false;
    }
    for (std::size_t i = 0; i < size_; ++i) {
        counts_[entries_[i].community] = 0;
    }
}

void LinkRow::sortByInsertion() {
    for (std::size_t i = 1; i < size_; ++i) {
        const PairCount entry = entries_[i];
        std::size_t j = i;
        for (; j > 0 && entries_[j - 1].community > entry.community; --j) {
            entries_[j] = entries_[j - 1];
        }
        entries_[j] = entry;
    }
}

// Marks the columns in a bitmap and reads them back in order: O(size +
// (last - first) / 64), which the caller keeps within O(size).
void LinkRow::sortBySweep(int first, int last) {
    for (std::size_t i = 0; i < size_; ++i) {
        const int column = entries_[i].community;
        columnBits_[column / 64] |= std::uint64_t{1} << (column % 64);
    }
    std::size_t out = 0;
    for (int word = first / 64; word <= last / 64; ++word) {
        std::uint64_t bits = columnBits_[word];
        columnBits_[word] = 0;
        while (bits != 0) {
            const int column = word * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            entries_[out++] = {column, counts_[column]};
        }
    }
}

}  // namespace commpare
