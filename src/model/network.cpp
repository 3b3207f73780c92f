#include "model/network.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace commpare {

Network::Network(std::vector<int> offsets, std::vector<int> neighbourList)
    : offsets_(std::move(offsets)), neighbourList_(std::move(neighbourList)) {
    assert(!offsets_.empty() && offsets_.front() == 0);
    assert(offsets_.back() == static_cast<int>(neighbourList_.size()));
    findHalves();
}

// Transposes the lists by counting (the entries into w, by ascending source)
// and compares each node's sorted list with its sources: O(T log degree).
void Network::findHalves() {
    const int n = nodeCount();
    symmetric_ = false;
    if (!std::all_of(neighbourList_.begin(), neighbourList_.end(),
                     [n](int w) { return w >= 0 && w < n; })) {
        return;
    }
    std::vector<int> inOffsets(static_cast<std::size_t>(n) + 1, 0);
    for (const int w : neighbourList_) {
        ++inOffsets[w + 1];
    }
    for (int v = 0; v < n; ++v) {
        if (inOffsets[v + 1] != degree(v)) {
            return;
        }
        inOffsets[v + 1] += inOffsets[v];
    }
    std::vector<int> sources(neighbourList_.size());
    std::vector<int> cursor(inOffsets.begin(), inOffsets.end() - 1);
    for (int v = 0; v < n; ++v) {
        for (const int w : neighbours(v)) {
            sources[cursor[w]++] = v;
        }
    }
    std::vector<int> sorted;
    for (int v = 0; v < n; ++v) {
        const std::span<const int> list = neighbours(v);
        sorted.assign(list.begin(), list.end());
        std::sort(sorted.begin(), sorted.end());
        if (!std::equal(sorted.begin(), sorted.end(), sources.begin() + inOffsets[v])) {
            return;
        }
    }
    // Freed before the later lists are built, which are counted first so
    // that they are allocated once: the peak stays at the adjacency and one
    // transposed copy.
    sources = std::vector<int>();
    cursor = std::vector<int>();
    inOffsets = std::vector<int>();
    symmetric_ = true;
    laterOffsets_.assign(1, 0);
    laterOffsets_.reserve(static_cast<std::size_t>(n) + 1);
    std::size_t later = 0;
    for (int v = 0; v < n; ++v) {
        for (const int w : neighbours(v)) {
            later += w > v ? 1 : 0;
        }
    }
    laterList_.reserve(later);
    selfEntries_.assign(static_cast<std::size_t>(n), 0);
    for (int v = 0; v < n; ++v) {
        for (const int w : neighbours(v)) {
            if (w > v) {
                laterList_.push_back(w);
            }
            selfEntries_[v] += w == v ? 1 : 0;
        }
        laterOffsets_.push_back(static_cast<int>(laterList_.size()));
    }
}

}  // namespace commpare
