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
// strengths. tallyNeighbours is the one place a neighbour's share is added.
struct EntryTallies {
    const Network& network;
    std::vector<int>& tally;
    std::vector<long long>& labelTotal;
    double total() const { return network.edgeCount(); }
    int nodeTotal(int v) const { return network.degree(v); }
    void tallyNeighbours(int v, std::span<const int> labels, std::vector<int>& touched) {
        for (const int w : network.neighbours(v)) {
            const int label = labels[w];
            if (tally[label]++ == 0) {
                touched.push_back(label);
            }
        }
    }
};

struct WeightTallies {
    const Network& network;
    std::vector<double>& tally;
    std::vector<double>& labelTotal;
    double total() const { return network.totalWeight(); }
    double nodeTotal(int v) const { return network.strength(v); }
    void tallyNeighbours(int v, std::span<const int> labels, std::vector<int>& touched) {
        const std::span<const int> neighbours = network.neighbours(v);
        const std::span<const double> weights = network.weights(v);
        for (std::size_t j = 0; j < neighbours.size(); ++j) {
            const int label = labels[neighbours[j]];
            if (tally[label] == 0.0) {
                touched.push_back(label);
            }
            tally[label] += weights[j];
        }
    }
};

template <typename Tallies>
void clearTally(Tallies& counts, LabelPropagationWorkspace& workspace) {
    for (const int label : workspace.touched) {
        counts.tally[label] = 0;
    }
    workspace.touched.clear();
}

template <typename Tallies>
void propagate(const Network& network, Tallies counts, double resolution, int maxSweeps,
               RandomSource& random, std::vector<int>& labels,
               LabelPropagationWorkspace& workspace) {
    using Tally = typename std::decay_t<decltype(counts.tally)>::value_type;
    using Total = typename std::decay_t<decltype(counts.labelTotal)>::value_type;
    using Degree = decltype(counts.nodeTotal(0));
    const int n = network.nodeCount();
    const double entries = counts.total();
    labels.resize(static_cast<std::size_t>(n));
    counts.tally.assign(static_cast<std::size_t>(n), Tally{0});
    workspace.touched.clear();
    counts.labelTotal.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        labels[v] = v;
        counts.labelTotal[v] = counts.nodeTotal(v);
    }
    drawPermutation(n, random, workspace.order);
    // With no links nothing can move; the penalty would divide by zero.
    const double penalty = entries > 0 ? resolution / entries : 0.0;
    if (n == 0 || maxSweeps <= 0) {
        return;
    }

    // The queue is a ring of n places: a node waits at most once.
    std::vector<int>& queue = workspace.queue;
    std::vector<unsigned char>& waiting = workspace.waiting;
    queue = workspace.order;
    waiting.assign(static_cast<std::size_t>(n), 1);
    std::size_t head = 0;
    std::size_t waitingCount = static_cast<std::size_t>(n);
    auto push = [&](int v) {
        waiting[v] = 1;
        queue[(head + waitingCount) % static_cast<std::size_t>(n)] = v;
        ++waitingCount;
    };
    long long budget = static_cast<long long>(maxSweeps) * n;

    auto score = [&](int label, int own, Degree degree) {
        const Total others = counts.labelTotal[label] - (label == own ? degree : 0);
        return counts.tally[label] - penalty * degree * static_cast<double>(others);
    };
    // v's best label, its own winning every tie it takes part in; v's
    // neighbours must be tallied.
    auto bestLabel = [&](int v, Degree degree) {
        const int own = labels[v];
        double best = score(own, own, degree);
        int chosen = own;
        int ties = 1;
        bool ownAmongBest = true;
        for (const int label : workspace.touched) {
            if (label == own) {
                continue;
            }
            const double s = score(label, own, degree);
            if (s > best) {
                best = s;
                chosen = label;
                ties = 1;
                ownAmongBest = false;
            } else if (s == best && !ownAmongBest) {
                ++ties;
                // Reservoir choice: the t-th tying label replaces the chosen
                // one with probability 1/t.
                if (drawBelow(random, ties) == 0) {
                    chosen = label;
                }
            }
        }
        return chosen;
    };

    // On a large network a visit waits mostly for memory: the labels of the
    // node's neighbours, scattered over the network, and their tallies. The
    // nodes to visit next are known (the queue's head, or the check's order),
    // so memory is fetched ahead in three steps: the neighbour list of the
    // third node ahead, the labels of the second's neighbours, and the
    // tallies and totals of the next one's neighbour labels.
    const int* const adjacencyStart = network.offsets().data();
    const int* const adjacency = network.neighbourList().data();
    auto fetchAhead = [&](int first, int second, int third) {
        if (third >= 0) {
            __builtin_prefetch(adjacency + adjacencyStart[third]);
        }
        if (second >= 0) {
            for (int e = adjacencyStart[second]; e < adjacencyStart[second + 1]; ++e) {
                __builtin_prefetch(labels.data() + adjacency[e]);
            }
        }
        if (first >= 0) {
            for (int e = adjacencyStart[first]; e < adjacencyStart[first + 1]; ++e) {
                const int label = labels[adjacency[e]];
                __builtin_prefetch(counts.tally.data() + label);
                __builtin_prefetch(counts.labelTotal.data() + label);
            }
        }
    };
    const std::size_t places = static_cast<std::size_t>(n);
    auto queued = [&](std::size_t ahead) {
        return waitingCount > ahead ? queue[(head + ahead) % places] : -1;
    };

    // After a check that finds at most n / 1000 nodes to move, those move and
    // the run ends: the checks' long tail moves a handful of nodes per pass.
    bool lastRound = false;
    while (true) {
        while (waitingCount > 0 && budget > 0) {
            const int v = queue[head];
            fetchAhead(queued(1), queued(2), queued(3));
            head = head + 1 == static_cast<std::size_t>(n) ? 0 : head + 1;
            --waitingCount;
            waiting[v] = 0;
            --budget;
            if (network.degree(v) == 0) {
                continue;
            }
            const Degree degree = counts.nodeTotal(v);
            counts.tallyNeighbours(v, labels, workspace.touched);
            const int chosen = bestLabel(v, degree);
            clearTally(counts, workspace);
            if (chosen == labels[v]) {
                continue;
            }
            counts.labelTotal[labels[v]] -= degree;
            counts.labelTotal[chosen] += degree;
            labels[v] = chosen;
            for (const int w : network.neighbours(v)) {
                if (waiting[w] == 0 && labels[w] != chosen) {
                    push(w);
                }
            }
        }
        if (penalty == 0.0 || budget <= 0 || lastRound) {
            return;
        }
        // The check: a node whose own label no longer scores best waits again.
        const std::vector<int>& order = workspace.order;
        auto ordered = [&](std::size_t i) { return i < places ? order[i] : -1; };
        for (std::size_t i = 0; i < places; ++i) {
            const int v = order[i];
            if (budget <= 0) {
                break;
            }
            --budget;
            fetchAhead(ordered(i + 1), ordered(i + 2), ordered(i + 3));
            if (network.degree(v) == 0 || waiting[v] != 0) {
                continue;
            }
            const Degree degree = counts.nodeTotal(v);
            counts.tallyNeighbours(v, labels, workspace.touched);
            const int own = labels[v];
            const double mine = score(own, own, degree);
            for (const int label : workspace.touched) {
                if (label != own && score(label, own, degree) > mine) {
                    push(v);
                    break;
                }
            }
            clearTally(counts, workspace);
        }
        if (waitingCount == 0) {
            return;
        }
        lastRound = waitingCount <= static_cast<std::size_t>(n) / 1000;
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
