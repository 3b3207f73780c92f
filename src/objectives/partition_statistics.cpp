#include "objectives/partition_statistics.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace commpare {

namespace {

// w where `same` holds, +0.0 elsewhere, by a mask rather than a branch:
// whether a neighbour shares the label is a coin toss the branch predictor
// would lose. Adding +0.0 leaves a sum of positive weights as it was.
double weightIf(double w, bool same) {
    const std::uint64_t keep = -static_cast<std::uint64_t>(same);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(w) & keep);
}

}  // namespace

void PartitionStatistics::compute(const Individual& individual, const Network& network,
                                  RowNeeds needs) {
    decodeGenes(individual.genes(), ownPartition_);
    compute(ownPartition_, network, needs);
}

void PartitionStatistics::compute(const DecodedPartition& partition, const Network& network,
                                  RowNeeds needs) {
    assert(partition.nodeCount() == network.nodeCount());
    partition_ = &partition;
    nodeCount_ = network.nodeCount();
    entryTotal_ = network.edgeCount();
    const int k = partition.communityCount();
    weighted_ = network.weighted();
    if (weighted_) {
        if (needs == RowNeeds::communityCounts && network.halvesWeighted()) {
            sumWeightsByLaterNeighbours(network, partition.labels);
            return;
        }
        if (needs == RowNeeds::communityCounts && network.weightsBothWays()) {
            sumWeightsByLaterValues(network, partition.labels);
            return;
        }
        if (network.weightsBothWays()) {
            sumWeightsByNode<true>(network, partition.labels);
        } else {
            sumWeightsByNode<false>(network, partition.labels);
        }
        if (needs == RowNeeds::earlierPairs) {
            sumEarlierPairWeights(network, partition.labels);
        }
        return;
    }
    volume_.assign(static_cast<std::size_t>(k), 0);
    inside_.assign(static_cast<std::size_t>(k), 0);
    if (needs == RowNeeds::communityCounts && network.symmetric()) {
        countByLaterNeighbours(network, partition.labels);
        return;
    }
    insideEntries_.resize(static_cast<std::size_t>(nodeCount_));
    if (needs == RowNeeds::earlierPairs) {
        countByCommunity(network, partition.labels);
    } else {
        countByNode(network, partition.labels);
    }
}

void PartitionStatistics::startWeightSums(const Network& network) {
    const std::size_t k = static_cast<std::size_t>(communityCount());
    totalWeight_ = network.totalWeight();
    volumeWeight_.assign(k, 0.0);
    insideWeight_.assign(k, 0.0);
}

// The weighted sums, node by node in index order, each node's entries in list
// order. With weights the same both ways a community's inside weight is the
// pair form (twice its later entries plus its self weights), summed here from
// the same walk so that it does not depend on which statistics were asked for.
template <bool bothWays>
void PartitionStatistics::sumWeightsByNode(const Network& network, const std::vector<int>& labels) {
    startWeightSums(network);
    insideNodeWeight_.resize(static_cast<std::size_t>(nodeCount_));
    const int* const offsets = network.offsets().data();
    const int* const entries = network.neighbourList().data();
    const double* const weights = network.weightList().data();
    const int* const label = labels.data();
    for (int v = 0; v < nodeCount_; ++v) {
        const int c = label[v];
        double in = 0.0;
        double later = 0.0;
        for (int e = offsets[v]; e < offsets[v + 1]; ++e) {
            const int u = entries[e];
            const bool same = label[u] == c;
            in += weightIf(weights[e], same);
            if constexpr (bothWays) {
                later += weightIf(weights[e], same && u > v);
            }
        }
        insideNodeWeight_[v] = in;
        if constexpr (bothWays) {
            insideWeight_[c] += 2.0 * later + network.selfWeightValue(v);
        } else {
            insideWeight_[c] += in;
        }
        volumeWeight_[c] += network.strength(v);
    }
}

// Weights the same both ways, community statistics only: the pair form from
// the entries naming later nodes alone, the half of the adjacency that
// sumWeightsByNode<true> adds up for it.
void PartitionStatistics::sumWeightsByLaterValues(const Network& network,
                                                  const std::vector<int>& labels) {
    startWeightSums(network);
    const int* const offsets = network.laterOffsets().data();
    const int* const entries = network.laterList().data();
    const double* const weights = network.laterWeightValueList().data();
    const int* const label = labels.data();
    for (int v = 0; v < nodeCount_; ++v) {
        const int c = label[v];
        double later = 0.0;
        for (int e = offsets[v]; e < offsets[v + 1]; ++e) {
            later += weightIf(weights[e], label[entries[e]] == c);
        }
        insideWeight_[c] += 2.0 * later + network.selfWeightValue(v);
        volumeWeight_[c] += network.strength(v);
    }
}

// Whole weights the same both ways: E[c][c] in integers from the entries
// naming later nodes, as countByLaterNeighbours counts, and vol_c from the
// strengths. Every sum is a whole number below 2^53, so the doubles are those
// of sumWeightsByNode bit for bit.
void PartitionStatistics::sumWeightsByLaterNeighbours(const Network& network,
                                                      const std::vector<int>& labels) {
    const std::size_t k = static_cast<std::size_t>(communityCount());
    totalWeight_ = network.totalWeight();
    volumeCount_.assign(k, 0);
    insideCount_.assign(k, 0);
    const std::int64_t* const strength = network.strengthCounts().data();
    const int* const offsets = network.laterOffsets().data();
    const int* const entries = network.laterList().data();
    const int* const weights = network.laterWeightList().data();
    const int* const label = labels.data();
    for (int v = 0; v < nodeCount_; ++v) {
        const int c = label[v];
        std::int64_t in = 0;
        for (int e = offsets[v]; e < offsets[v + 1]; ++e) {
            // A mask, not a branch: whether a neighbour shares the label is
            // a coin toss the branch predictor would lose.
            in += weights[e] & -static_cast<int>(label[entries[e]] == c);
        }
        insideCount_[c] += 2 * in + static_cast<std::int64_t>(network.selfWeightValue(v));
        volumeCount_[c] += strength[v];
    }
    insideWeight_.resize(k);
    volumeWeight_.resize(k);
    for (std::size_t c = 0; c < k; ++c) {
        insideWeight_[c] = static_cast<double>(insideCount_[c]);
        volumeWeight_[c] = static_cast<double>(volumeCount_[c]);
    }
}

// The weights from each community to the earlier ones, community by
// community: summed in a dense array over the touched communities only, which
// are then put in ascending order. O(T + touched log touched). The weights are
// whole numbers with a total below 2^31, so every sum is an exact int.
void PartitionStatistics::sumEarlierPairWeights(const Network& network,
                                                const std::vector<int>& labels) {
    const int k = communityCount();
    earlierBegin_.resize(static_cast<std::size_t>(k));
    earlierEnd_.resize(static_cast<std::size_t>(k));
    earlierPairs_.clear();
    pairWeight_.resize(static_cast<std::size_t>(k), 0.0);
    for (int c = 0; c < k; ++c) {
        touched_.clear();
        for (const int v : members(c)) {
            const std::span<const int> neighbours = network.neighbours(v);
            const std::span<const double> weights = network.weights(v);
            for (std::size_t j = 0; j < neighbours.size(); ++j) {
                const int d = labels[neighbours[j]];
                if (d < c) {
                    if (pairWeight_[d] == 0.0) {
                        touched_.push_back(d);
                    }
                    pairWeight_[d] += weights[j];
                }
            }
        }
        std::sort(touched_.begin(), touched_.end());
        earlierBegin_[c] = static_cast<int>(earlierPairs_.size());
        for (const int d : touched_) {
            earlierPairs_.push_back({d, static_cast<int>(pairWeight_[d])});
            pairWeight_[d] = 0.0;
        }
        earlierEnd_[c] = static_cast<int>(earlierPairs_.size());
    }
}

// Every link listed both ways: E[c][c] is twice the entries from members of c
// to later members of c, plus the members' entries naming themselves. Half
// the look-ups of countByNode.
void PartitionStatistics::countByLaterNeighbours(const Network& network,
                                                 const std::vector<int>& labels) {
    const int* const offsets = network.laterOffsets().data();
    const int* const entries = network.laterList().data();
    const int* const label = labels.data();
    int* const inside = inside_.data();
    int* const volume = volume_.data();
    for (int v = 0; v < nodeCount_; ++v) {
        const int c = label[v];
        int in = 0;
        for (int e = offsets[v]; e < offsets[v + 1]; ++e) {
            in += label[entries[e]] == c ? 1 : 0;
        }
        inside[c] += 2 * in + network.selfEntries(v);
        volume[c] += network.degree(v);
    }
}

// Node by node: the adjacency is read in storage order, once.
void PartitionStatistics::countByNode(const Network& network, const std::vector<int>& labels) {
    const int* const offsets = network.offsets().data();
    const int* const entries = network.neighbourList().data();
    const int* const label = labels.data();
    int* const inside = inside_.data();
    int* const volume = volume_.data();
    int* const insideEntries = insideEntries_.data();
    for (int v = 0; v < nodeCount_; ++v) {
        const int c = label[v];
        const int begin = offsets[v];
        const int end = offsets[v + 1];
        int in = 0;
        for (int e = begin; e < end; ++e) {
            in += label[entries[e]] == c ? 1 : 0;
        }
        insideEntries[v] = in;
        inside[c] += in;
        volume[c] += end - begin;
    }
}

// Community by community, building the earlier part of each row of E.
void PartitionStatistics::countByCommunity(const Network& network, const std::vector<int>& labels) {
    const int k = communityCount();
    earlierBegin_.resize(static_cast<std::size_t>(k));
    earlierEnd_.resize(static_cast<std::size_t>(k));
    earlierPairs_.clear();
    deferredEntries_.clear();
    deferredRows_.clear();
    for (int c = 0; c < k; ++c) {
        const std::size_t earlierCount = gatherEarlierLabels(c, network, labels);
        row_.build({neighbourLabels_.data(), earlierCount}, static_cast<std::size_t>(k));
        if (!row_.sorted()) {
            const std::span<const PairCount> row = row_.entries();
            deferredRows_.push_back({c, static_cast<int>(deferredEntries_.size())});
            deferredEntries_.insert(deferredEntries_.end(), row.begin(), row.end());
            continue;
        }
        keepEarlierPairs(c, row_.entries());
    }
    finishDeferredRows();
}

// Counts the members' entries of community c (in(v), vol_c, E[c][c]) and
// gathers the labels of their neighbours in earlier communities into
// neighbourLabels_, in adjacency order; returns how many. Counting and
// gathering are branch-free. All labels of a member are looked up in one
// tight loop, so that their cache misses overlap.
std::size_t PartitionStatistics::gatherEarlierLabels(int c, const Network& network,
                                                     const std::vector<int>& labels) {
    const std::span<const int> memberList = members(c);
    const int* const offsets = network.offsets().data();
    const int* const entries = network.neighbourList().data();
    std::size_t earlierCount = 0;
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
        if (neighbourLabels_.size() < earlierCount + neighbours.size()) {
            neighbourLabels_.resize(2 * (earlierCount + neighbours.size()));
        }
        int* const earlier = neighbourLabels_.data();
        int in = 0;
        for (const int w : neighbours) {
            const int d = labels[w];
            earlier[earlierCount] = d;
            earlierCount += static_cast<std::size_t>(d < c);
            in += d == c ? 1 : 0;
        }
        insideEntries_[v] = in;
        inside += in;
        volume += static_cast<int>(neighbours.size());
    }
    inside_[c] = inside;
    volume_[c] = volume;
    return earlierCount;
}

void PartitionStatistics::keepEarlierPairs(int c, std::span<const PairCount> row) {
    earlierBegin_[c] = static_cast<int>(earlierPairs_.size());
    earlierPairs_.insert(earlierPairs_.end(), row.begin(), row.end());
    earlierEnd_[c] = static_cast<int>(earlierPairs_.size());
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
        keepEarlierPairs(deferredRows_[r].community, {deferredEntries_.data() + begin,
                                                      static_cast<std::size_t>(rowEnd(r) - begin)});
    }
}

}  // namespace commpare
