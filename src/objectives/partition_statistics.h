#pragma once

#include <span>
#include <vector>

#include "model/individual.h"
#include "model/network.h"

namespace commpare {

// The number of adjacency entries from the members of one community to the
// members of an earlier community j.
struct PairCount {
    int community;
    int count;
};

// What the objectives read of a decoded candidate, with the link matrix E
// (E[c][d] = adjacency entries from members of community c to members of d)
// kept sparse. Built in one pass over the compressed adjacency: O(n + T) time,
// plus, for the ordered rows, a sort of each community's neighbouring
// communities; memory O(n + T), never O(k^2). The buffers are reused from one
// candidate to the next.
class PartitionStatistics {
  public:
    // Decodes the candidate (refreshing its labels) and counts. With
    // `orderedRows` it also forms the degree shares and the earlier pairs.
    // The candidate has one gene per node and every neighbour entry names a
    // node of the network.
    void compute(Individual& individual, const Network& network, bool orderedRows);

    int nodeCount() const { return nodeCount_; }
    int communityCount() const { return partition_.communityCount(); }
    // T: the number of adjacency entries, the sum of all degrees.
    int entryTotal() const { return entryTotal_; }

    int size(int c) const { return partition_.communitySize(c); }
    // Members of community c in decoding order.
    std::span<const int> members(int c) const { return partition_.community(c); }
    // vol_c: the summed degree of the members of c.
    int volume(int c) const { return volume_[c]; }
    // E[c][c]: entries from members of c to members of c.
    int inside(int c) const { return inside_[c]; }
    // cut_c: entries from members of c to other communities.
    int cut(int c) const { return volume_[c] - inside_[c]; }
    // in(v): entries of v's neighbour list that lie in v's own community.
    int insideEntries(int v) const { return insideEntries_[v]; }

    // Ordered rows only. a_c: the sum of E[c][d] / T over d = 0 .. k-1 in
    // ascending order, starting from 0.0. A zero entry adds 0 / T, which is
    // exactly 0.0 unless T = 0; then every quotient is 0 / 0 and so is the sum.
    double degreeShare(int c) const { return degreeShare_[c]; }
    // The non-zero E[c][j] with j < c, in ascending j.
    std::span<const PairCount> earlierPairs(int c) const {
        return {earlierPairs_.data() + earlierOffsets_[c],
                static_cast<std::size_t>(earlierOffsets_[c + 1] - earlierOffsets_[c])};
    }

  private:
    void countInside(const Network& network, const std::vector<int>& labels);
    void countRows(const Network& network, const std::vector<int>& labels);

    FlatPartition partition_;
    int nodeCount_ = 0;
    int entryTotal_ = 0;
    std::vector<int> volume_;
    std::vector<int> inside_;
    std::vector<int> insideEntries_;
    std::vector<double> degreeShare_;
    std::vector<int> earlierOffsets_;
    std::vector<PairCount> earlierPairs_;
    // Row scratch: entry counts by community, zero outside the current row,
    // and the communities the current row has touched.
    std::vector<int> rowCount_;
    std::vector<int> touched_;
};

}  // namespace commpare
