#include "objectives/partition_statistics.h"

#include <algorithm>
#include <cassert>

namespace commpare {

void PartitionStatistics::compute(Individual& individual, const Network& network, RowNeeds needs) {
    assert(individual.geneCount() == network.nodeCount());
    needs_ = needs;
    nodeCount_ = network.nodeCount();
    entryTotal_ = network.edgeCount();
    const int k = individual.decodeInto(partition_);
    volume_.assign(static_cast<std::size_t>(k), 0);
    inside_.assign(static_cast<std::size_t>(k), 0);
    insideEntries_.resize(static_cast<std::size_t>(nodeCount_));
    if (needs == RowNeeds::none) {
        countByNode(network, individual.labels());
    } else {
        countByCommunity(network, individual.labels());
    }
}

// Node by node: the adjacency is read in storage order.
void PartitionStatistics::countByNode(const Network& network, const std::vector<int>& labels) {
    for (int v = 0; v < nodeCount_; ++v) {
        const int c = labels[v];
        int in = 0;
        for (int w : network.neighbours(v)) {
            in += labels[w] == c ? 1 : 0;
        }
        insideEntries_[v] = in;
        inside_[c] += in;
        volume_[c] += network.degree(v);
    }
}

// Community by community, building each row of E.
void PartitionStatistics::countByCommunity(const Network& network, const std::vector<int>& labels) {
    const int k = communityCount();
    shares_.reset(entryTotal_);
    degreeShare_.resize(static_cast<std::size_t>(k));
    earlierBegin_.resize(static_cast<std::size_t>(k));
    earlierEnd_.resize(static_cast<std::size_t>(k));
    earlierPairs_.clear();
    deferredEntries_.clear();
    deferredRows_.clear();
    for (int c = 0; c < k; ++c) {
        const std::size_t outsideCount = gatherOutsideLabels(c, network, labels);
        row_.build({neighbourLabels_.data(), outsideCount}, static_cast<std::size_t>(k));
        if (!row_.sorted()) {
            const std::span<const PairCount> row = row_.entries();
            deferredRows_.push_back(
                {c, static_cast<int>(deferredEntries_.size()), row_.allSingle()});
            deferredEntries_.insert(deferredEntries_.end(), row.begin(), row.end());
            continue;
        }
        // A row of single entries and no diagonal needs no entries for its
        // share, only their number.
        const bool entriesNeeded =
            !row_.allSingle() || inside_[c] != 0 || needs_ == RowNeeds::sharesAndEarlierPairs;
        finishRow(c, row_.size(), row_.allSingle(),
                  entriesNeeded ? row_.entries() : std::span<const PairCount>{});
    }
    finishDeferredRows();
}

// Counts the members' entries of community c (in(v), vol_c, E[c][c]) and
// gathers the labels of their other neighbours into neighbourLabels_, in
// adjacency order; returns how many. The inside entries are counted without
// branches, since most entries of a good partition are inside. All labels of
// a member are looked up in one tight loop, so that their cache misses
// overlap.
std::size_t PartitionStatistics::gatherOutsideLabels(int c, const Network& network,
                                                     const std::vector<int>& labels) {
    const std::span<const int> memberList = members(c);
    const int* const offsets = network.offsets().data();
    const int* const entries = network.neighbourList().data();
    std::size_t outsideCount = 0;
    int inside = 0;
    int volume = 0;
    for (std::size_t m = 0; m < memberList.size(); ++m) {
        // Members may lie anywhere: ask early for where later members' lists
        // start, and for the lists themselves.
        if (m + 8 < memberList.size()) {
            __builtin_prefetch(offsets + memberList[m + 8]);
        }
        if (m + 4 < memberList.size()) {
            __builtin_prefetch(entries + offsets[memberList[m + 4]]);
        }
        const int v = memberList[m];
        const std::span<const int> neighbours = network.neighbours(v);
        if (neighbourLabels_.size() < outsideCount + neighbours.size()) {
            neighbourLabels_.resize(2 * (outsideCount + neighbours.size()));
        }
        int* const outside = neighbourLabels_.data();
        const std::size_t before = outsideCount;
        for (const int w : neighbours) {
            const int d = labels[w];
            outside[outsideCount] = d;
            outsideCount += static_cast<std::size_t>(d != c);
        }
        const int in = static_cast<int>(neighbours.size() - (outsideCount - before));
        insideEntries_[v] = in;
        inside += in;
        volume += static_cast<int>(neighbours.size());
    }
    inside_[c] = inside;
    volume_[c] = volume;
    return outsideCount;
}

// a_c of a row of `size` entries, given in ascending order unless every one
// counts 1 and there is no diagonal (then r equal quotients 1 / T, summed in
// a table); and the earlier pairs.
void PartitionStatistics::finishRow(int c, std::size_t size, bool allSingle,
                                    std::span<const PairCount> row) {
    const std::size_t earlier = static_cast<std::size_t>(
        std::partition_point(row.begin(), row.end(),
                             [c](const PairCount& entry) { return entry.community < c; }) -
        row.begin());
    double share = 0.0;
    if (entryTotal_ == 0) {
        share += 0.0 / entryTotal_;
    } else if (allSingle && inside_[c] == 0) {
        share = shares_.repeatedUnit(size);
    } else {
        std::size_t i = 0;
        if (allSingle) {
            share = shares_.repeatedUnit(earlier);
            i = earlier;
        }
        for (; i < earlier; ++i) {
            share += shares_.quotient(row[i].count);
        }
        if (inside_[c] != 0) {
            share += shares_.quotient(inside_[c]);
        }
        for (; i < row.size(); ++i) {
            share += shares_.quotient(row[i].count);
        }
    }
    degreeShare_[c] = share;

    if (needs_ == RowNeeds::sharesAndEarlierPairs) {
        earlierBegin_[c] = static_cast<int>(earlierPairs_.size());
        earlierPairs_.insert(earlierPairs_.end(), row.begin(), row.begin() + earlier);
        earlierEnd_[c] = static_cast<int>(earlierPairs_.size());
    }
}

// The long rows in ascending order by two stable counting passes over all of
// their entries (by column, then back by row): O(k + entries).
void PartitionStatistics::finishDeferredRows() {
    if (deferredRows_.empty()) {
        return;
    }
    const int k = communityCount();
    const int rowCount = static_cast<int>(deferredRows_.size());
    const int entryCount = static_cast<int>(deferredEntries_.size());
    auto rowEnd = [&](int r) { return r + 1 < rowCount ? deferredRows_[r + 1].begin : entryCount; };
    columnOffsets_.assign(static_cast<std::size_t>(k) + 1, 0);
    for (const PairCount& entry : deferredEntries_) {
        ++columnOffsets_[entry.community + 1];
    }
    for (int d = 0; d < k; ++d) {
        columnOffsets_[d + 1] += columnOffsets_[d];
    }
    columnEntries_.resize(deferredEntries_.size());
    cursor_.assign(columnOffsets_.begin(), columnOffsets_.end() - 1);
    for (int r = 0; r < rowCount; ++r) {
        for (int i = deferredRows_[r].begin; i < rowEnd(r); ++i) {
            const PairCount entry = deferredEntries_[i];
            columnEntries_[cursor_[entry.community]++] = {r, entry.count};
        }
    }
    cursor_.resize(static_cast<std::size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        cursor_[r] = deferredRows_[r].begin;
    }
    for (int d = 0; d < k; ++d) {
        for (int i = columnOffsets_[d]; i < columnOffsets_[d + 1]; ++i) {
            const PairCount entry = columnEntries_[i];
            deferredEntries_[cursor_[entry.community]++] = {d, entry.count};
        }
    }
    for (int r = 0; r < rowCount; ++r) {
        const int begin = deferredRows_[r].begin;
        const std::span<const PairCount> row(deferredEntries_.data() + begin,
                                             static_cast<std::size_t>(rowEnd(r) - begin));
        finishRow(deferredRows_[r].community, row.size(), deferredRows_[r].allSingle, row);
    }
}

}  // namespace commpare
