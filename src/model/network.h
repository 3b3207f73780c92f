#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace commpare {

// An undirected network as read from its file, in compressed adjacency form:
// the neighbours of node v are neighbourList[offsets[v] .. offsets[v + 1]), in
// file order, repeats and self-references included. Nodes are named by their
// 0-based index. Immutable once built.
class Network {
  public:
    Network() = default;
    Network(std::vector<int> offsets, std::vector<int> neighbourList);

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

    std::vector<int> offsets_{0};
    std::vector<int> neighbourList_;
    bool symmetric_ = true;
    std::vector<int> laterOffsets_{0};
    std::vector<int> laterList_;
    std::vector<int> selfEntries_;
};

}  // namespace commpare
