#include "search/label_propagation.h"

#include <cassert>
#include <span>
#include <type_traits>
#include <utility>

namespace commpare {

int drawBelow(RandomSource& random, int bound) {
    assert(bound >= 1);
    if (bound <= 32768) {
        return random.rand() % bound;
    }
    const int high = random.rand();
    const int low = random.rand();
    return ((high << 15) | low) % bound;
}

void drawPermutation(int n, RandomSource& random, std::vector<int>& order) {
    order.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        order[i] = i;
    }
    for (int i = n - 1; i >= 1; --i) {
        std::swap(order[i], order[drawBelow(random, i + 1)]);
    }
}

namespace {

// What propagation counts: adjacency entries and degrees, or weights and
// strengths.
struct EntryTallies {
    const Network& network;
    std::vector<int>& tally;
    std::vector<long long>& labelTotal;
    double total() const { return network.edgeCount(); }
    int nodeTotal(int v) const { return network.degree(v); }
    template <typename Visit>
    void forEachEntry(int v, Visit visit) const {
        for (const int w : network.neighbours(v)) {
            visit(w, 1);
        }
    }
};

struct WeightTallies {
    const Network& network;
    std::vector<double>& tally;
    std::vector<double>& labelTotal;
    double total() const { return network.totalWeight(); }
    double nodeTotal(int v) const { return network.strength(v); }
    template <typename Visit>
    void forEachEntry(int v, Visit visit) const {
        const std::span<const int> neighbours = network.neighbours(v);
        const std::span<const double> weights = network.weights(v);
        for (std::size_t j = 0; j < neighbours.size(); ++j) {
            visit(neighbours[j], weights[j]);
        }
    }
};

template <typename Tallies>
void propagate(const Network& network, Tallies counts, double resolution, int maxSweeps,
               RandomSource& random, std::vector<int>& labels,
               LabelPropagationWorkspace& workspace) {
    using Tally = typename std::decay_t<decltype(counts.tally)>::value_type;
    using Total = typename std::decay_t<decltype(counts.labelTotal)>::value_type;
    const int n = network.nodeCount();
    const double entries = counts.total();
    labels.resize(static_cast<std::size_t>(n));
    counts.tally.assign(static_cast<std::size_t>(n), Tally{0});
    counts.labelTotal.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        labels[v] = v;
        counts.labelTotal[v] = counts.nodeTotal(v);
    }
    drawPermutation(n, random, workspace.order);
    // With no links nothing can move; the penalty would divide by zero.
    const double penalty = entries > 0 ? resolution / entries : 0.0;

    for (int sweep = 0; sweep < maxSweeps; ++sweep) {
        bool moved = false;
        for (const int v : workspace.order) {
            if (network.degree(v) == 0) {
                continue;
            }
            const auto degree = counts.nodeTotal(v);
            const int own = labels[v];
            counts.forEachEntry(v, [&](int w, auto weight) {
                const int label = labels[w];
                if (counts.tally[label] == Tally{0}) {
                    workspace.touched.push_back(label);
                }
                counts.tally[label] += weight;
            });
            // Scores of v's own label first: it wins every tie.
            auto score = [&](int label) {
                const Total others = counts.labelTotal[label] - (label == own ? degree : 0);
                return counts.tally[label] - penalty * degree * static_cast<double>(others);
            };
            double best = score(own);
            int bestLabel = own;
            int ties = 1;
            bool ownAmongBest = true;
            for (const int label : workspace.touched) {
                if (label == own) {
                    continue;
                }
                const double s = score(label);
                if (s > best) {
                    best = s;
                    bestLabel = label;
                    ties = 1;
                    ownAmongBest = false;
                } else if (s == best && !ownAmongBest) {
                    ++ties;
                    // Reservoir choice: the t-th tying label replaces the
                    // chosen one with probability 1/t.
                    if (drawBelow(random, ties) == 0) {
                        bestLabel = label;
                    }
                }
            }
            for (const int label : workspace.touched) {
                counts.tally[label] = Tally{0};
            }
            workspace.touched.clear();
            if (bestLabel != own) {
                counts.labelTotal[own] -= degree;
                counts.labelTotal[bestLabel] += degree;
                labels[v] = bestLabel;
                moved = true;
            }
        }
        if (!moved) {
            break;
        }
    }
}

}  // namespace

void labelPropagation(const Network& network, double resolution, int maxSweeps,
                      RandomSource& random, std::vector<int>& labels,
                      LabelPropagationWorkspace& workspace) {
    if (network.weighted()) {
        propagate(network, WeightTallies{network, workspace.weightTally, workspace.labelStrength},
                  resolution, maxSweeps, random, labels, workspace);
    } else {
        propagate(network, EntryTallies{network, workspace.tally, workspace.labelDegree},
                  resolution, maxSweeps, random, labels, workspace);
    }
}

}  // namespace commpare
