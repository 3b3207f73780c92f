#include "search/label_propagation.h"

#include <cassert>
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

void labelPropagation(const Network& network, double resolution, int maxSweeps,
                      RandomSource& random, std::vector<int>& labels,
                      LabelPropagationWorkspace& workspace) {
    const int n = network.nodeCount();
    const double entries = network.edgeCount();
    labels.resize(static_cast<std::size_t>(n));
    workspace.tally.assign(static_cast<std::size_t>(n), 0);
    workspace.labelDegree.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        labels[v] = v;
        workspace.labelDegree[v] = network.degree(v);
    }
    drawPermutation(n, random, workspace.order);
    // With no links nothing can move; the penalty would divide by zero.
    const double penalty = entries > 0 ? resolution / entries : 0.0;

    for (int sweep = 0; sweep < maxSweeps; ++sweep) {
        bool moved = false;
        for (const int v : workspace.order) {
            const int degree = network.degree(v);
            if (degree == 0) {
                continue;
            }
            const int own = labels[v];
            for (const int w : network.neighbours(v)) {
                const int label = labels[w];
                if (workspace.tally[label]++ == 0) {
                    workspace.touched.push_back(label);
                }
            }
            // Scores of v's own label first: it wins every tie.
            auto score = [&](int label) {
                const long long others = workspace.labelDegree[label] - (label == own ? degree : 0);
                return workspace.tally[label] - penalty * degree * static_cast<double>(others);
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
                workspace.tally[label] = 0;
            }
            workspace.touched.clear();
            if (bestLabel != own) {
                workspace.labelDegree[own] -= degree;
                workspace.labelDegree[bestLabel] += degree;
                labels[v] = bestLabel;
                moved = true;
            }
        }
        if (!moved) {
            break;
        }
    }
}

}  // namespace commpare
