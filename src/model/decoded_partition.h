#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace commpare {

// One community of a partition: node indexes in the partition's member order.
class Community {
  public:
    std::vector<int> members;

    void addMember(int node) { members.push_back(node); }
    int size() const { return static_cast<int>(members.size()); }
    int member(int j) const { return members[j]; }

    friend bool operator==(const Community&, const Community&) = default;
};

// Ordered communities, each a list of nodes.
using Partition = std::vector<Community>;

// A partition of the nodes 0 .. n-1 as the objectives, the measures and the
// report read it, built once: labels[v] is the community of v, and the members
// of community c are members[offsets[c] .. offsets[c + 1]). Built from genes
// by decodeGenes or from any labelling by assignLabels; reused from one
// partition to the next so that a steady-state build allocates nothing.
struct DecodedPartition {
    std::vector<int> labels;
    std::vector<int> offsets;
    std::vector<int> members;

    // Scratch of the decoder. A node's link and label side by side, so that
    // a step of a walk touches one cache line, not two.
    struct WalkNode {
        int next;
        int label;
    };
    // A node in the order it joined its final community, with that community.
    struct Joined {
        int node;
        int community;
    };
    std::vector<WalkNode> walkNodes;
    std::vector<Joined> joinOrder;

    int nodeCount() const { return static_cast<int>(labels.size()); }
    int communityCount() const {
        return offsets.empty() ? 0 : static_cast<int>(offsets.size()) - 1;
    }
    int communitySize(int c) const { return offsets[c + 1] - offsets[c]; }
    std::span<const int> community(int c) const {
        return {members.data() + offsets[c], static_cast<std::size_t>(communitySize(c))};
    }
    Partition toPartition() const;

    // Any labelling (labels from 0; a community need not be connected):
    // communities in ascending order of their smallest node, members in
    // ascending node order, labels renumbered to match. O(n + largest label).
    void assignLabels(std::span<const int> labelling);
};

// Renumbers `labels` (each 0 or more) in place as 0 .. k - 1 in order of
// first appearance, which is the order of each community's smallest node,
// and returns k. `map` is scratch: every entry is set to -1, then it grows
// as the labels ask; it ends holding each old label's new number (-1 for
// labels not seen). The one renumbering of the Leiden optimiser, coarsening
// and assignLabels. O(n + largest label + map's size).
int numberByFirstNode(std::span<int> labels, std::vector<int>& map);

// The one decoder of locus-based genes: gene i names the node that node i
// links to, and the communities are the connected groups of those links (a
// gene outside 0 .. n-1 links its node to itself). Community k is the group
// whose smallest node is the k-th smallest of all groups' smallest nodes;
// within a community come first the walk that created it, then later walks
// in ascending order of their start node, each in reverse walk order.
// Returns the number of communities. O(n).
int decodeGenes(std::span<const int> genes, DecodedPartition& out);
DecodedPartition decodeGenes(std::span<const int> genes);

// The labels alone, numbered as decodeGenes numbers them, for callers that
// need no member lists: the same walks, with a path that runs into an
// earlier community walked once more to relabel it. Returns the number of
// communities. O(n); `walk` is scratch memory.
int decodeLabels(std::span<const int> genes, std::vector<DecodedPartition::WalkNode>& walk,
                 std::vector<int>& labels);

// A 64-bit fingerprint of the partition: of its labels, which decodeGenes and
// assignLabels number the same way for the same partition. Equal partitions
// give equal keys; unequal ones almost always differ. O(n).
std::uint64_t partitionKey(const DecodedPartition& partition);

}  // namespace commpare
