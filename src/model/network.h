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

  private:
    std::vector<int> offsets_{0};
    std::vector<int> neighbourList_;
};

}  // namespace commpare
