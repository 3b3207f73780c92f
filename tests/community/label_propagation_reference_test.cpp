#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "community/label_propagation.h"
#include "community/random.h"
#include "support/grouped_network.h"

namespace commpare {
namespace {

double entryWeight(const Network& network, int v, std::size_t j) {
    return network.weighted() ? network.weights(v)[j] : 1.0;
}

double nodeTotal(const Network& network, int v) {
    double total = 0.0;
    for (std::size_t j = 0; j < network.neighbours(v).size(); ++j) {
        total += entryWeight(network, v, j);
    }
    return total;
}

// The summed strength of each label over the nodes other than v, counted
// afresh.
std::vector<double> labelTotalsWithout(const Network& network, const std::vector<int>& labels,
                                       int v) {
    std::vector<double> totals(static_cast<std::size_t>(network.nodeCount()), 0.0);
    for (int x = 0; x < network.nodeCount(); ++x) {
        totals[labels[x]] += x != v ? nodeTotal(network, x) : 0.0;
    }
    return totals;
}

// The score of label L for node v, from its definition:
//   w(v, L) - resolution * k_v * (K_L - [v in L] k_v) / (2m),
// with w(v, L) v's entry weight into L and `others` the summed strength of
// L without v, counted afresh.
double definedScore(const Network& network, const std::vector<int>& labels,
                    const std::vector<double>& others, double penalty, int v, int label) {
    double toLabel = 0.0;
    const std::span<const int> neighbours = network.neighbours(v);
    for (std::size_t j = 0; j < neighbours.size(); ++j) {
        toLabel += labels[neighbours[j]] == label ? entryWeight(network, v, j) : 0.0;
    }
    return toLabel - penalty * nodeTotal(network, v) * others[label];
}

// v's neighbours' labels other than its own, in order of first appearance.
std::vector<int> neighbourLabels(const Network& network, const std::vector<int>& labels, int v) {
    std::vector<int> seen;
    for (const int w : network.neighbours(v)) {
        const int label = labels[w];
        if (label != labels[v] && std::find(seen.begin(), seen.end(), label) == seen.end()) {
            seen.push_back(label);
        }
    }
    return seen;
}

struct ReferenceRun {
    std::vector<int> labels;
    bool lastRound = false;    // a check found at most n / 1000 nodes to move
    bool budgetSpent = false;  // the visits ran out
};

// Label propagation as its header describes it, with a plain queue and
// every score recomputed from the definition at every visit. Draws as the
// fast version does: the permutation, then one tie draw per tie offered.
ReferenceRun referencePropagation(const Network& network, double resolution, int maxSweeps,
                                  RandomSource& random) {
    const int n = network.nodeCount();
    ReferenceRun run;
    run.labels.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        run.labels[v] = v;
    }
    std::vector<int> order;
    drawPermutation(n, random, order);
    if (n == 0 || maxSweeps <= 0) {
        return run;
    }
    double total = 0.0;
    for (int v = 0; v < n; ++v) {
        total += nodeTotal(network, v);
    }
    const double penalty = total > 0 ? resolution / total : 0.0;
    std::vector<int>& labels = run.labels;
    std::deque<int> queue(order.begin(), order.end());
    std::vector<char> waiting(static_cast<std::size_t>(n), 1);
    long long budget = static_cast<long long>(maxSweeps) * n;
    while (true) {
        while (!queue.empty() && budget > 0) {
            const int v = queue.front();
            queue.pop_front();
            waiting[v] = 0;
            --budget;
            if (network.degree(v) == 0) {
                continue;
            }
            const int own = labels[v];
            const std::vector<double> others = labelTotalsWithout(network, labels, v);
            TieDraw<double> draw = TieDraw<double>::holding(
                own, definedScore(network, labels, others, penalty, v, own));
            for (const int label : neighbourLabels(network, labels, v)) {
                draw.offer(label, definedScore(network, labels, others, penalty, v, label), random);
            }
            if (draw.chosen() == own) {
                continue;
            }
            labels[v] = draw.chosen();
            for (const int w : network.neighbours(v)) {
                if (waiting[w] == 0 && labels[w] != labels[v]) {
                    waiting[w] = 1;
                    queue.push_back(w);
                }
            }
        }
        run.budgetSpent = budget <= 0;
        if (penalty == 0.0 || budget <= 0 || run.lastRound) {
            return run;
        }
        for (const int v : order) {
            if (budget <= 0) {
                break;
            }
            --budget;
            if (network.degree(v) == 0 || waiting[v] != 0) {
                continue;
            }
            const std::vector<double> others = labelTotalsWithout(network, labels, v);
            const double mine = definedScore(network, labels, others, penalty, v, labels[v]);
            for (const int label : neighbourLabels(network, labels, v)) {
                if (definedScore(network, labels, others, penalty, v, label) > mine) {
                    waiting[v] = 1;
                    queue.push_back(v);
                    break;
                }
            }
        }
        run.budgetSpent = budget <= 0;
        if (queue.empty()) {
            return run;
        }
        run.lastRound = queue.size() <= static_cast<std::size_t>(n) / 1000;
    }
}

// Whether no node has a neighbour's label scoring above its own.
bool stableByDefinition(const Network& network, const std::vector<int>& labels, double resolution) {
    double total = 0.0;
    for (int v = 0; v < network.nodeCount(); ++v) {
        total += nodeTotal(network, v);
    }
    const double penalty = total > 0 ? resolution / total : 0.0;
    for (int v = 0; v < network.nodeCount(); ++v) {
        const std::vector<double> others = labelTotalsWithout(network, labels, v);
        const double mine = definedScore(network, labels, others, penalty, v, labels[v]);
        for (const int label : neighbourLabels(network, labels, v)) {
            if (definedScore(network, labels, others, penalty, v, label) > mine) {
                return false;
            }
        }
    }
    return true;
}

// The fast propagation keeps its tallies and summed degrees from visit to
// visit; the reference recomputes every score from the definition. Weights
// are whole numbers, so that every sum is exact in either order and the
// scores, their ties and so the draws must be the same. The networks are
// large enough (1,200 nodes) for a check to find at most n / 1000 nodes,
// the last round; a small visit budget stops some runs early.
TEST(LabelPropagation, MatchesItsDefinitionAtEveryVisitWeightedOrNot) {
    RandomSource source(21);
    int lastRounds = 0;
    int spent = 0;
    LabelPropagationWorkspace workspace;
    for (const bool weighted : {false, true}) {
        const Network network = testing_support::groupedNetwork(1200, 40, 20, 3, weighted, source);
        for (const double resolution : {0.0, 0.5, 1.0, 3.0}) {
            for (const int sweeps : {1, 50}) {
                for (std::uint32_t seed = 1; seed <= 2; ++seed) {
                    RandomSource fast(seed);
                    RandomSource slow(seed);
                    std::vector<int> labels;
                    labelPropagation(network, resolution, sweeps, fast, labels, workspace);
                    const ReferenceRun reference =
                        referencePropagation(network, resolution, sweeps, slow);
                    const std::string where =
                        (weighted ? "weighted" : "unweighted") + std::string(", resolution ") +
                        std::to_string(resolution) + ", sweeps " + std::to_string(sweeps) +
                        ", seed " + std::to_string(seed);
                    ASSERT_EQ(labels, reference.labels) << where;
                    EXPECT_EQ(fast.state(), slow.state()) << where;
                    if (!reference.budgetSpent) {
                        EXPECT_TRUE(stableByDefinition(network, labels, resolution)) << where;
                    }
                    lastRounds += reference.lastRound ? 1 : 0;
                    spent += reference.budgetSpent ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(lastRounds, 0);
    EXPECT_GT(spent, 0);
}

}  // namespace
}  // namespace commpare
