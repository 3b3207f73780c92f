#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/individual.h"
#include "model/network.h"
#include "objectives/link_row.h"

namespace commpare {

// How much of the link matrix an objective reads beyond the per-community
// and per-node counts.
enum class RowNeeds {
    communityCounts,  // vol_c and E[c][c] only
    nodeCounts,       // and in(v) of every node
    earlierPairs,     // and the non-zero E[c][j], j < c, in ascending j (description length)
};

// What the objectives read of a decoded candidate, with the link matrix E
// (E[c][d] = adjacency entries from members of community c to members of d)
// kept sparse. O(n + T) time and memory, never O(k^2). The counts come from
// one pass over the compressed adjacency in node order (over the entries
// naming later nodes alone when only community counts are needed and every
// link is listed both ways, as a pass over undirected edges); the earlier pairs,
// when asked for, from one pass community by community, each row put in
// ascending column order as it comes (see LinkRow), the long rows spread over
// many columns by one counting sort shared by all of them. Buffers are reused
// from one candidate to the next.
class PartitionStatistics {
  public:
    // Counts over a decoded partition of the network's nodes, which must
    // outlive the statistics' use; every neighbour entry names a node.
    void compute(const DecodedPartition& partition, const Network& network, RowNeeds needs);
    // Decodes the candidate (one gene per node) into storage of its own and
    // counts.
    void compute(const Individual& individual, const Network& network, RowNeeds needs);

    int nodeCount() const { return nodeCount_; }
    int communityCount() const { return partition_->communityCount(); }
    // T: the number of adjacency entries, the sum of all degrees.
    int entryTotal() const { return entryTotal_; }

    int size(int c) const { return partition_->communitySize(c); }
    // Members of community c in decoding order.
    std::span<const int> members(int c) const { return partition_->community(c); }
    // vol_c: the summed degree of the members of c.
    int volume(int c) const { return volume_[c]; }
    // E[c][c]: entries from members of c to members of c.
    int inside(int c) const { return inside_[c]; }
    // cut_c: entries from members of c to other communities.
    int cut(int c) const { return volume_[c] - inside_[c]; }
    // RowNeeds::nodeCounts and above. in(v): entries of v's neighbour list
    // that lie in v's own community.
    int insideEntries(int v) const { return insideEntries_[v]; }

    // A weighted network's sums, in place of the counts above (which are
    // then not computed). T: the network's total weight. vol_c: the members'
    // strengths summed in node order. E[c][c]: the members' in(v) summed in
    // node order, in(v) being the weights of v's entries in its own community
    // summed in list order. cut_c = vol_c - E[c][c].
    bool weighted() const { return weighted_; }
    double totalWeight() const { return totalWeight_; }
    double volumeWeight(int c) const { return volumeWeight_[c]; }
    double insideWeight(int c) const { return insideWeight_[c]; }
    double cutWeight(int c) const { return volumeWeight_[c] - insideWeight_[c]; }
    double insideNodeWeight(int v) const { return insideNodeWeight_[v]; }

    // RowNeeds::earlierPairs only. The non-zero E[c][j], j < c, in ascending
    // j; in a weighted network the weights summed, which needs whole-number
    // weights totalling at most 2^31 - 1 (see weightRefusal).
    std::span<const PairCount> earlierPairs(int c) const {
        return {earlierPairs_.data() + earlierBegin_[c],
                static_cast<std::size_t>(earlierEnd_[c] - earlierBegin_[c])};
    }

  private:
    // T, and vol_c and E[c][c] at zero for every community.
    void startWeightSums(const Network& network);
    template <bool bothWays>
    void sumWeightsByNode(const Network& network, const std::vector<int>& labels);
    void sumWeightsByLaterValues(const Network& network, const std::vector<int>& labels);
    void sumWeightsByLaterNeighbours(const Network& network, const std::vector<int>& labels);
    void sumEarlierPairWeights(const Network& network, const std::vector<int>& labels);
    void countByNode(const Network& network, const std::vector<int>& labels);
    void countByLaterNeighbours(const Network& network, const std::vector<int>& labels);
    void countByCommunity(const Network& network, const std::vector<int>& labels);
    std::size_t gatherEarlierLabels(int c, const Network& network, const std::vector<int>& labels);
    void keepEarlierPairs(int c, std::span<const PairCount> row);
    void finishDeferredRows();

    bool weighted_ = false;
    double totalWeight_ = 0.0;
    std::vector<double> volumeWeight_;
    std::vector<double> insideWeight_;
    std::vector<double> insideNodeWeight_;
    std::vector<std::int64_t> insideCount_;
    std::vector<std::int64_t> volumeCount_;
    // Weight from the current community to each earlier one, zero outside
    // sumEarlierPairWeights, and the communities it touched.
    std::vector<double> pairWeight_;
    std::vector<int> touched_;

    const DecodedPartition* partition_ = nullptr;
    DecodedPartition ownPartition_;
    int nodeCount_ = 0;
    int entryTotal_ = 0;
    std::vector<int> volume_;
    std::vector<int> inside_;
    std::vector<int> insideEntries_;
    std::vector<PairCount> earlierPairs_;
    std::vector<int> earlierBegin_;
    std::vector<int> earlierEnd_;

    LinkRow row_;
    // The labels of one community's neighbours in earlier communities.
    std::vector<int> neighbourLabels_;

    // Long unordered rows, sorted together at the end: their entries, and for
    // each one its community and where its entries begin; scratch of the
    // sort (entries by column, naming their row as `community`).
    struct DeferredRow {
        int community;
        int begin;
    };
    std::vector<PairCount> deferredEntries_;
    std::vector<DeferredRow> deferredRows_;
    std::vector<PairCount> columnEntries_;
    std::vector<int> columnOffsets_;
    std::vector<int> cursor_;
};

}  // namespace commpare
