#pragma once

#include <span>
#include <utility>
#include <vector>

namespace commpare {

// One community of a decoded candidate: node indexes in the order decoding
// added them.
class Community {
  public:
    std::vector<int> members;

    void addMember(int node) { members.push_back(node); }
    int size() const { return static_cast<int>(members.size()); }
    int member(int j) const { return members[j]; }

    friend bool operator==(const Community&, const Community&) = default;
};

// The ordered communities of a decoded candidate.
using Partition = std::vector<Community>;

// The same decoding kept flat, for the hot paths: the members of community c
// are members[offsets[c] .. offsets[c + 1]) in decoding order. Reused across
// decodings so that a steady-state decoding allocates nothing.
struct FlatPartition {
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

    int communityCount() const {
        return offsets.empty() ? 0 : static_cast<int>(offsets.size()) - 1;
    }
    int communitySize(int c) const { return offsets[c + 1] - offsets[c]; }
    std::span<const int> community(int c) const {
        return {members.data() + offsets[c], static_cast<std::size_t>(communitySize(c))};
    }
    Partition toPartition() const;
};

// A candidate partition in locus-based adjacency: gene i names the node that
// node i links to (one of its neighbours, or i itself); the communities are
// the connected groups of those links. Carries the two objective values, the
// modularity and the distance that the run attaches to it.
class Individual {
  public:
    void appendGene(int value) { genes_.push_back(value); }
    int gene(int i) const { return genes_[i]; }
    void setGene(int i, int value) { genes_[i] = value; }
    int geneCount() const { return static_cast<int>(genes_.size()); }
    const std::vector<int>& genes() const { return genes_; }
    std::vector<int>& mutableGenes() { return genes_; }

    double firstObjectiveValue() const { return firstObjectiveValue_; }
    double secondObjectiveValue() const { return secondObjectiveValue_; }
    double qValue() const { return qValue_; }
    double distance() const { return distance_; }
    void setFirstObjectiveValue(double v) { firstObjectiveValue_ = v; }
    void setSecondObjectiveValue(double v) { secondObjectiveValue_ = v; }
    void setQValue(double v) { qValue_ = v; }
    void setDistance(double v) { distance_ = v; }

    // Strict dominance with both objectives minimised: true when this one is
    // strictly smaller in both values. False whenever a NaN takes part.
    bool dominates(const Individual& other) const {
        return other.firstObjectiveValue_ > firstObjectiveValue_ &&
               other.secondObjectiveValue_ > secondObjectiveValue_;
    }

    // Decodes the genes into ordered communities and refreshes labels().
    // Community k is the group whose smallest node is the k-th smallest of all
    // groups' smallest nodes; within a community come first the walk that
    // created it, then later walks in ascending order of their start node,
    // each in reverse walk order. O(n).
    Partition decode();
    // The same decoding into reusable flat storage; returns the number of
    // communities.
    int decodeInto(FlatPartition& out);
    int countCommunities();

    // labels()[v] is the index of v's community in the most recent decoding.
    const std::vector<int>& labels() const { return labels_; }
    // Hands the labels over, leaving none.
    std::vector<int> takeLabels() { return std::move(labels_); }
    // Empties labels(), for a writer of genes that leaves them out of date.
    void forgetLabels() { labels_.clear(); }

  private:
    double distance_ = 0.0;
    double qValue_ = 0.0;
    double firstObjectiveValue_ = 0.0;
    double secondObjectiveValue_ = 0.0;
    std::vector<int> genes_;
    std::vector<int> labels_;
};

}  // namespace commpare
