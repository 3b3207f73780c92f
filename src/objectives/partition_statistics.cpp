#include "objectives/partition_statistics.h"

#include <algorithm>
#include <cassert>

namespace commpare {

void PartitionStatistics::compute(Individual& individual, const Network& network,
                                  bool orderedRows) {
    assert(individual.geneCount() == network.nodeCount());
    nodeCount_ = network.nodeCount();
    entryTotal_ = network.edgeCount();
    const int k = individual.decodeInto(partition_);
    volume_.resize(static_cast<std::size_t>(k));
    inside_.resize(static_cast<std::size_t>(k));
    insideEntries_.resize(static_cast<std::size_t>(nodeCount_));
    if (orderedRows) {
        countRows(network, individual.labels());
    } else {
        countInside(network, individual.labels());
    }
}

void PartitionStatistics::countInside(const Network& network, const std::vector<int>& labels) {
    for (int c = 0; c < communityCount(); ++c) {
        int volume = 0;
        int inside = 0;
        for (int v : members(c)) {
            int in = 0;
            for (int w : network.neighbours(v)) {
                in += labels[w] == c ? 1 : 0;
            }
            insideEntries_[v] = in;
            inside += in;
            volume += network.degree(v);
        }
        volume_[c] = volume;
        inside_[c] = inside;
    }
}

void PartitionStatistics::countRows(const Network& network, const std::vector<int>& labels) {
    const int k = communityCount();
    if (rowCount_.size() < static_cast<std::size_t>(k)) {
        rowCount_.resize(static_cast<std::size_t>(k), 0);
    }
    degreeShare_.resize(static_cast<std::size_t>(k));
    earlierOffsets_.resize(static_cast<std::size_t>(k) + 1);
    earlierPairs_.clear();
    earlierOffsets_[0] = 0;
    const double total = entryTotal_;
    for (int c = 0; c < k; ++c) {
        touched_.clear();
        int volume = 0;
        for (int v : members(c)) {
            int in = 0;
            for (int w : network.neighbours(v)) {
                const int d = labels[w];
                in += d == c ? 1 : 0;
                if (rowCount_[d]++ == 0) {
                    touched_.push_back(d);
                }
            }
            insideEntries_[v] = in;
            volume += network.degree(v);
        }
        volume_[c] = volume;
        inside_[c] = rowCount_[c];

        // The share is summed in ascending community order, the order that
        // fixes its rounding; the zero entries in between add nothing.
        std::sort(touched_.begin(), touched_.end());
        double share = entryTotal_ == 0 ? 0.0 + 0.0 / total : 0.0;
        for (int d : touched_) {
            share += rowCount_[d] / total;
            if (d < c) {
                earlierPairs_.push_back({d, rowCount_[d]});
            }
            rowCount_[d] = 0;
        }
        degreeShare_[c] = share;
        earlierOffsets_[c + 1] = static_cast<int>(earlierPairs_.size());
    }
}

}  // namespace commpare
