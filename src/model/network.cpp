/*
 * Builds what a network derives from its adjacency once, in the constructors, so that later reads
 * are plain lookups. The link structure is examined first, then the weights are summed, and only
 * then are the two directions compared, because each step reads the results of the one before. A
 * step that finds its condition unmet stops early and leaves its flag false and its lists
 * unfilled, so callers must test the flag before using those lists.
 */
#include "model/network.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "model/listed_both_ways.h"

namespace commpare {

Network::Network(std::vector<int> offsets, std::vector<int> neighbourList)
    : offsets_(std::move(offsets)), neighbourList_(std::move(neighbourList)) {
    assert(!offsets_.empty() && offsets_.front() == 0);
    assert(offsets_.back() == static_cast<int>(neighbourList_.size()));
    findHalves();
}

// The delegated constructor has already run findHalves when this body starts. The weights must be
// stored before weighted() is asked, and sumWeights must precede findWeightedHalves, which reads
// wholeWeights_ and strengths_.
Network::Network(std::vector<int> offsets, std::vector<int> neighbourList,
                 std::vector<double> weightList)
    : Network(std::move(offsets), std::move(neighbourList)) {
    assert(weightList.empty() || weightList.size() == neighbourList_.size());
    weightList_ = std::move(weightList);
    if (weighted()) {
        sumWeights();
        findWeightedHalves();
    }
}

// Compares each node's (neighbour, weight) pairs with its (source, weight)
// pairs, both sorted; when they match everywhere, keeps the later entries'
// weights (as ints for whole weights below 2^31, as doubles otherwise) and
// each node's self weight. O(T log degree), once.
void Network::findWeightedHalves() {
    const int n = nodeCount();
    // Symmetry also guarantees that every entry names a node, so the loops below can index by
    // neighbour without a range test.
    if (!symmetric_) {
        return;
    }
    std::vector<int> inOffsets(static_cast<std::size_t>(n) + 1, 0);
    for (const int w : neighbourList_) {
        ++inOffsets[w + 1];
    }
    for (int v = 0; v < n; ++v) {
        inOffsets[v + 1] += inOffsets[v];
    }
    std::vector<std::pair<int, double>> incoming(neighbourList_.size());
    std::vector<int> cursor(inOffsets.begin(), inOffsets.end() - 1);
    for (int v = 0; v < n; ++v) {
        for (int e = offsets_[v]; e < offsets_[v + 1]; ++e) {
            incoming[cursor[neighbourList_[e]]++] = {v, weightList_[e]};
        }
    }
    std::vector<std::pair<int, double>> outgoing;
    for (int v = 0; v < n; ++v) {
        outgoing.clear();
        for (int e = offsets_[v]; e < offsets_[v + 1]; ++e) {
            outgoing.emplace_back(neighbourList_[e], weightList_[e]);
        }
        // Sorting makes the order of repeated links irrelevant: weights 2 and 3 one way match 3
        // and 2 the other way.
        std::sort(outgoing.begin(), outgoing.end());
        const auto in = incoming.begin() + inOffsets[v];
        const auto inEnd = incoming.begin() + inOffsets[v + 1];
        std::sort(in, inEnd);
        if (!std::equal(outgoing.begin(), outgoing.end(), in, inEnd)) {
            return;
        }
    }
    incoming = {};
    weightsBothWays_ = true;
    // Whole weights alone are not enough, as one above 2147483647 does not fit an int. Only one of
    // the two later weight lists is filled.
    const bool asInts = wholeWeights_ && std::none_of(weightList_.begin(), weightList_.end(),
                                                      [](double w) { return w > 2147483647.0; });
    if (asInts) {
        laterWeights_.reserve(laterList_.size());
    } else {
        laterWeightValues_.reserve(laterList_.size());
    }
    selfWeightValues_.assign(static_cast<std::size_t>(n), 0.0);
    for (int v = 0; v < n; ++v) {
        for (int e = offsets_[v]; e < offsets_[v + 1]; ++e) {
            const int w = neighbourList_[e];
            // The same test and order as in findHalves, so laterOffsets_ indexes these weights as
            // well as laterList_.
            if (w > v) {
                if (asInts) {
                    laterWeights_.push_back(static_cast<int>(weightList_[e]));
                } else {
                    laterWeightValues_.push_back(weightList_[e]);
                }
            } else if (w == v) {
                selfWeightValues_[v] += weightList_[e];
            }
        }
    }
    // Here weightsBothWays_ is already true while halvesWeighted_ stays false: callers then use
    // the double weights.
    if (!asInts) {
        return;
    }
    strengthCounts_.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        // Each strength is a whole number of at most 2^53 at this point, so the cast drops
        // nothing.
        strengthCounts_[v] = static_cast<std::int64_t>(strengths_[v]);
    }
    halvesWeighted_ = true;
}

void Network::sumWeights() {
    const int n = nodeCount();
    strengths_.assign(static_cast<std::size_t>(n), 0.0);
    totalWeight_ = 0.0;
    heaviestWeight_ = 0.0;
    bool whole = true;
    for (int v = 0; v < n; ++v) {
        double strength = 0.0;
        for (const double w : weights(v)) {
            strength += w;
            heaviestWeight_ = std::max(heaviestWeight_, w);
            whole = whole && std::floor(w) == w;
        }
        strengths_[v] = strength;
        totalWeight_ += strength;
    }
    wholeWeights_ = whole && totalWeight_ <= 9007199254740992.0;
}

// Whether every entry is matched by its reverse (matchBothWays); then the
// later lists are built, counted first so that they are allocated once.
void Network::findHalves() {
    const int n = nodeCount();
    symmetric_ = false;
    // Stopping here leaves laterOffsets_ at its single 0 and selfEntries_ empty, so the per-node
    // accessors for them must not be called.
    if (matchBothWays(offsets_, neighbourList_, false).unmatched != 0) {
        return;
    }
    symmetric_ = true;
    // The leading 0 opens node 0, and each node then appends its end. If node 0 lists 1, 0, 2 and
    // nodes 1 and 2 each list 0, laterList_ is {1, 2}, laterOffsets_ is {0, 2, 2, 2} and
    // selfEntries_ is {1, 0, 0}.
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

// Testing the total is enough: weights are above 0, so a strength that overflows makes the total
// infinite too. Two weights of 1e308 are each finite but already fail here. Without weights the
// total keeps its initial 0.
std::optional<std::string> totalWeightFault(const Network& network) {
    if (std::isfinite(network.totalWeight())) {
        return std::nullopt;
    }
    return "the weights total more than the largest number a double holds (about 1.8e308); "
           "every objective sums weights, so their total must be finite";
}

}  // namespace commpare
