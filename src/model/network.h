#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace commpare {

// An undirected network as read from its file, in compressed adjacency form:
// the neighbours of node v are neighbourList[offsets[v] .. offsets[v + 1]), in
// file order, repeats and self-references included. Nodes are named by their
// 0-based index. Immutable once built.
//
// A weighted network keeps one weight per adjacency entry in a parallel array,
// weightList[e] for neighbourList[e], with each node's strength (its entries'
// weights summed in list order) and the total of the strengths in node order.
// An unweighted network holds none of these: every entry counts 1.
class Network {
  public:
    Network() = default;
    Network(std::vector<int> offsets, std::vector<int> neighbourList);
    // Weighted when `weightList` is not empty; it then has one finite weight
    // above 0 per entry.
    Network(std::vector<int> offsets, std::vector<int> neighbourList,
            std::vector<double> weightList);

    int nodeCount() const { return static_cast<int>(offsets_.size()) - 1; }
    // Number of adjacency entries: the number of pair lines in the file.
    int edgeCount() const { return static_cast<int>(neighbourList_.size()); }
    int degree(int v) const { return offsets_[v + 1] - offsets_[v]; }
    std::span<const int> neighbours(int v) const {
        return {neighbourList_.data() + offsets_[v], static_cast<std::size_t>(degree(v))};
    }
    int neighbour(int v, int k) const { return neighbourList_[offsets_[v] + k]; }

    const std::vector<int>& offsets() const { return offsets_; }
    const std::vector<int>& neighbourList() const { return neighbourList_; }

    bool weighted() const { return !weightList_.empty(); }
    // Weighted networks only.
    const std::vector<double>& weightList() const { return weightList_; }
    std::span<const double> weights(int v) const {
        return {weightList_.data() + offsets_[v], static_cast<std::size_t>(degree(v))};
    }
    double strength(int v) const { return strengths_[v]; }
    const std::vector<double>& strengths() const { return strengths_; }
    // The sum of the strengths in node order: the weighted T.
    double totalWeight() const { return totalWeight_; }
    // The largest entry weight, or 0 when no weight is positive.
    double heaviestWeight() const { return heaviestWeight_; }
    // True when every weight is a whole number and the total is at most
    // 2^53: then every sum of weights is a whole number held exactly, in any
    // order, and equals the count of the network listing each entry w times.
    bool wholeWeights() const { return wholeWeights_; }
    // Symmetric networks whose weights are the same both ways: each node's
    // entries to w, as a sorted list of weights, equal w's entries to it.
    // Then the weight inside a community is defined as twice the weight of
    // its members' entries naming later members plus their self weights
    // (selfWeightValue, v's entries naming itself summed in list order).
    bool weightsBothWays() const { return weightsBothWays_; }
    double selfWeightValue(int v) const { return selfWeightValues_[v]; }
    // ... with weights that are not whole numbers below 2^31: the weights of
    // laterNeighbours(v), in list order.
    const std::vector<double>& laterWeightValueList() const { return laterWeightValues_; }
    // ... with whole weights below 2^31: the weights of laterNeighbours(v) as
    // ints. Then a weight sum over all entries is twice the sum over the
    // later ones plus the self weights (whole numbers too), exactly, in
    // integers.
    bool halvesWeighted() const { return halvesWeighted_; }
    std::span<const int> laterWeights(int v) const {
        return {laterWeights_.data() + laterOffsets_[v],
                static_cast<std::size_t>(laterOffsets_[v + 1] - laterOffsets_[v])};
    }
    const std::vector<int>& laterWeightList() const { return laterWeights_; }
    // ... and the strengths as integers.
    const std::vector<std::int64_t>& strengthCounts() const { return strengthCounts_; }

    // True when every entry names a node and each node w stands in v's list
    // exactly as often as v stands in w's: every link is listed both ways.
    // Then a count over all entries is twice the count over the entries
    // naming a later node, plus the entries naming their own node.
    bool symmetric() const { return symmetric_; }
    // Symmetric networks only: v's entries naming a node after v, in file
    // order, and the number of entries naming v itself.
    std::span<const int> laterNeighbours(int v) const {
        return {laterList_.data() + laterOffsets_[v],
                static_cast<std::size_t>(laterOffsets_[v + 1] - laterOffsets_[v])};
    }
    int selfEntries(int v) const { return selfEntries_[v]; }
    const std::vector<int>& laterOffsets() const { return laterOffsets_; }
    const std::vector<int>& laterList() const { return laterList_; }

  private:
    void findHalves();
    void sumWeights();
    void findWeightedHalves();

    std::vector<int> offsets_{0};
    std::vector<int> neighbourList_;
    bool symmetric_ = true;
    std::vector<int> laterOffsets_{0};
    std::vector<int> laterList_;
    std::vector<int> selfEntries_;
    std::vector<double> weightList_;
    std::vector<double> strengths_;
    double totalWeight_ = 0.0;
    double heaviestWeight_ = 0.0;
    bool wholeWeights_ = false;
    bool weightsBothWays_ = false;
    std::vector<double> laterWeightValues_;
    std::vector<double> selfWeightValues_;
    bool halvesWeighted_ = false;
    std::vector<int> laterWeights_;
    std::vector<std::int64_t> strengthCounts_;
};

// Why a weighted network cannot be scored: its weights total more than the
// largest double, so every sum over them is infinite or not a number. Nothing
// when the total is finite (an unweighted network's always is).
std::optional<std::string> totalWeightFault(const Network& network);

}  // namespace commpare
