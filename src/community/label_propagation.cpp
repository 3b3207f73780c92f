#include "community/label_propagation.h"

#include <cassert>
#include <span>
#include <utility>

#include "community/fetch_ahead.h"
#include "community/move_gain.h"
#include "community/visit_queue.h"

namespace commpare {

namespace {

// What propagation counts: adjacency entries and degrees, or weights and
// strengths. tallyNeighbours names each neighbour's share.
struct EntryTallies {
    using Cell = EntryTally;
    const Network& network;
    NeighbourTally<Cell>& tally;
    double total() const { return network.edgeCount(); }
    int nodeTotal(int v) const { return network.degree(v); }
    void tallyNeighbours(int v, std::span<const int> labels) {
        tally.add([&](auto&& share) {
            for (const int w : network.neighbours(v)) {
                share(labels[w], 1);
            }
        });
    }
};

struct WeightTallies {
    using Cell = WeightTally;
    const Network& network;
    NeighbourTally<Cell>& tally;
    double total() const { return network.totalWeight(); }
    double nodeTotal(int v) const { return network.strength(v); }
    void tallyNeighbours(int v, std::span<const int> labels) {
        const std::span<const int> neighbours = network.neighbours(v);
        const std::span<const double> weights = network.weights(v);
        tally.add([&](auto&& share) {
            for (std::size_t j = 0; j < neighbours.size(); ++j) {
                share(labels[neighbours[j]], weights[j]);
            }
        });
    }
};

template <typename Tallies>
void propagate(const Network& network, Tallies counts, double resolution, int maxSweeps,
               RandomSource& random, std::vector<int>& labels,
               LabelPropagationWorkspace& workspace) {
    using Degree = decltype(counts.nodeTotal(0));
    using Cell = typename Tallies::Cell;
    const int n = network.nodeCount();
    const double entries = counts.total();
    labels.resize(static_cast<std::size_t>(n));
    NeighbourTally<Cell>& tally = counts.tally;
    tally.fit(n);
    std::vector<Cell>& cells = tally.cells;
    for (int v = 0; v < n; ++v) {
        labels[v] = v;
        cells[v] = {0, counts.nodeTotal(v)};
    }
    drawPermutation(n, random, workspace.order);
    // With no links nothing can move; the penalty would divide by zero.
    const double penalty = entries > 0 ? resolution / entries : 0.0;
    if (n == 0 || maxSweeps <= 0) {
        return;
    }

    // Every node waits, first in the drawn order.
    VisitQueue queue(workspace.order, workspace.queue);
    long long budget = static_cast<long long>(maxSweeps) * n;

    auto score = [&](int label, int own, Degree degree) {
        const Degree others = cells[label].total - (label == own ? degree : 0);
        return moveGain(cells[label].tally, penalty, degree, static_cast<double>(others));
    };
    // v's best label, its own winning every tie it takes part in; v's
    // neighbours must be tallied.
    auto bestLabel = [&](int v, Degree degree) {
        const int own = labels[v];
        TieDraw<double> draw = TieDraw<double>::holding(own, score(own, own, degree));
        for (const int label : tally.touched()) {
            if (label != own) {
                draw.offer(label, score(label, own, degree), random);
            }
        }
        return draw.chosen();
    };

    // On a large network a visit waits mostly for memory: the labels of the
    // node's neighbours, scattered over the network, and their tallies. The
    // nodes to visit next are known (the queue's head, or the check's order),
    // so memory is fetched ahead (fetchAhead).
    const FetchAhead<Cell> fetchAhead{
        network.offsets().data(), network.neighbourList().data(), labels.data(), {cells.data()}};
    // After a check that finds at most n / 1000 nodes to move, those move and
    // the run ends: the checks' long tail moves a handful of nodes per pass.
    bool lastRound = false;
    while (true) {
        while (!queue.empty() && budget > 0) {
            const int v = queue.pop();
            fetchAhead(queue.ahead(0), queue.ahead(1), queue.ahead(2), queue.ahead(3));
            --budget;
            if (network.degree(v) == 0) {
                continue;
            }
            const Degree degree = counts.nodeTotal(v);
            counts.tallyNeighbours(v, labels);
            const int chosen = bestLabel(v, degree);
            tally.clear();
            if (chosen == labels[v]) {
                continue;
            }
            cells[labels[v]].total -= degree;
            cells[chosen].total += degree;
            labels[v] = chosen;
            for (const int w : network.neighbours(v)) {
                if (!queue.waiting(w) && labels[w] != chosen) {
                    queue.push(w);
                }
            }
        }
        if (penalty == 0.0 || budget <= 0 || lastRound) {
            return;
        }
        // The check: a node whose own label no longer scores best waits again.
        const std::vector<int>& order = workspace.order;
        const std::size_t places = order.size();
        auto ordered = [&](std::size_t i) { return i < places ? order[i] : -1; };
        for (std::size_t i = 0; i < places; ++i) {
            const int v = order[i];
            if (budget <= 0) {
                break;
            }
            --budget;
            fetchAhead(ordered(i + 1), ordered(i + 2), ordered(i + 3), ordered(i + 4));
            if (network.degree(v) == 0 || queue.waiting(v)) {
                continue;
            }
            const Degree degree = counts.nodeTotal(v);
            counts.tallyNeighbours(v, labels);
            const int own = labels[v];
            const double mine = score(own, own, degree);
            for (const int label : tally.touched()) {
                if (label != own && score(label, own, degree) > mine) {
                    queue.push(v);
                    break;
                }
            }
            tally.clear();
        }
        if (queue.empty()) {
            return;
        }
        lastRound = queue.size() <= static_cast<std::size_t>(n) / 1000;
    }
}

}  // namespace

void labelPropagation(const Network& network, double resolution, int maxSweeps,
                      RandomSource& random, std::vector<int>& labels,
                      LabelPropagationWorkspace& workspace) {
    if (network.weighted()) {
        propagate(network, WeightTallies{network, workspace.weightTallies}, resolution, maxSweeps,
                  random, labels, workspace);
    } else {
        propagate(network, EntryTallies{network, workspace.entryTallies}, resolution, maxSweeps,
                  random, labels, workspace);
    }
}

}  // namespace commpare
