#pragma once

#include <vector>

#include "model/decoded_partition.h"

namespace commpare {

// A candidate partition in locus-based adjacency: gene i names the node that
// node i links to (one of its neighbours, or i itself); the communities are
// the connected groups of those links (see decodeGenes). Carries its two
// objective values and nothing else: what is derived from the genes is
// derived where it is needed.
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
    void setFirstObjectiveValue(double v) { firstObjectiveValue_ = v; }
    void setSecondObjectiveValue(double v) { secondObjectiveValue_ = v; }

    // Strict dominance with both objectives minimised: true when this one is
    // strictly smaller in both values. False whenever a NaN takes part.
    bool dominates(const Individual& other) const {
        return other.firstObjectiveValue_ > firstObjectiveValue_ &&
               other.secondObjectiveValue_ > secondObjectiveValue_;
    }

    // The genes decoded (decodeGenes), as lists of members; and the number of
    // communities. O(n) each.
    Partition decode() const { return decodeGenes(genes_).toPartition(); }
    int countCommunities() const { return decodeGenes(genes_).communityCount(); }

  private:
    double firstObjectiveValue_ = 0.0;
    double secondObjectiveValue_ = 0.0;
    std::vector<int> genes_;
};

}  // namespace commpare
