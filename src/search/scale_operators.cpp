#include "search/scale_operators.h"

#include <cassert>
#include <utility>

#include "search/label_propagation.h"

namespace commpare {

namespace {

// Passes of label propagation between the two sides of a split.
constexpr int kSplitSweeps = 3;

double linkWeight(const Network& network, int v, std::size_t j) {
    return network.weighted() ? network.weights(v)[j] : 1.0;
}

// The members of p's community, breadth first from p through links inside
// it; localIndex gives each its place. Returns its label.
int collectCommunity(const Network& network, std::span<const int> labels, int p,
                     ScaleWorkspace& ws) {
    const auto n = static_cast<std::size_t>(network.nodeCount());
    if (ws.localIndex.size() < n) {
        ws.localIndex.assign(n, -1);
        ws.linkWeight.assign(n, 0.0);
    }
    const int label = labels[p];
    ws.members.clear();
    ws.members.push_back(p);
    ws.localIndex[p] = 0;
    for (std::size_t head = 0; head < ws.members.size(); ++head) {
        for (const int w : network.neighbours(ws.members[head])) {
            if (labels[w] == label && ws.localIndex[w] < 0) {
                ws.localIndex[w] = static_cast<int>(ws.members.size());
                ws.members.push_back(w);
            }
        }
    }
    return label;
}

void releaseCommunity(ScaleWorkspace& ws) {
    for (const int x : ws.members) {
        ws.localIndex[x] = -1;
    }
}

}  // namespace

bool mergeCommunity(Individual& individual, std::span<const int> labels, const Network& network,
                    RandomSource& random, ScaleWorkspace& ws) {
    const int n = network.nodeCount();
    assert(individual.geneCount() == n && static_cast<int>(labels.size()) == n);
    if (n == 0) {
        return false;
    }
    const int p = drawBelow(random, n);
    const int own = collectCommunity(network, labels, p, ws);
    ws.neighbourLabels.clear();
    for (const int u : ws.members) {
        const std::span<const int> neighbours = network.neighbours(u);
        for (std::size_t j = 0; j < neighbours.size(); ++j) {
            const int label = labels[neighbours[j]];
            if (label == own) {
                continue;
            }
            if (ws.linkWeight[label] == 0.0) {
                ws.neighbourLabels.push_back(label);
            }
            ws.linkWeight[label] += linkWeight(network, u, j);
        }
    }
    TieDraw<double> heaviest = TieDraw<double>::from(-1, 0.0);
    for (const int label : ws.neighbourLabels) {
        heaviest.offer(label, ws.linkWeight[label], random);
    }
    for (const int label : ws.neighbourLabels) {
        ws.linkWeight[label] = 0.0;
    }
    const int target = heaviest.chosen();
    if (target < 0) {
        releaseCommunity(ws);
        return false;
    }
    // The first member, breadth first, with a link into the target, and
    // that link's other end.
    int root = -1;
    int outside = -1;
    for (const int u : ws.members) {
        for (const int w : network.neighbours(u)) {
            if (labels[w] == target) {
                root = u;
                outside = w;
                break;
            }
        }
        if (root >= 0) {
            break;
        }
    }
    // A breadth-first tree of A from root; localIndex turns -1 as a node is
    // reached, so that it ends cleared.
    std::vector<int>& genes = individual.mutableGenes();
    std::vector<int>& queue = ws.localGenes;
    queue.clear();
    queue.push_back(root);
    ws.localIndex[root] = -1;
    genes[root] = outside;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int u = queue[head];
        for (const int w : network.neighbours(u)) {
            if (ws.localIndex[w] >= 0) {
                ws.localIndex[w] = -1;
                genes[w] = u;
                queue.push_back(w);
            }
        }
    }
    assert(queue.size() == ws.members.size());
    return true;
}

bool splitCommunity(Individual& individual, std::span<const int> labels, const Network& network,
                    RandomSource& random, ScaleWorkspace& ws) {
    const int n = network.nodeCount();
    assert(individual.geneCount() == n && static_cast<int>(labels.size()) == n);
    if (n == 0) {
        return false;
    }
    const int p = drawBelow(random, n);
    collectCommunity(network, labels, p, ws);
    const auto size = static_cast<int>(ws.members.size());
    if (size < 2) {
        releaseCommunity(ws);
        return false;
    }
    // Sides grow breadth first from p and from the member reached last.
    std::vector<int>& side = ws.localLabels;
    side.assign(static_cast<std::size_t>(size), -1);
    std::vector<int>& queue = ws.localGenes;
    queue.assign({0, size - 1});
    side[0] = 0;
    side[size - 1] = 1;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int x = ws.members[queue[head]];
        for (const int w : network.neighbours(x)) {
            const int local = ws.localIndex[w];
            if (local >= 0 && side[local] < 0) {
                side[local] = side[queue[head]];
                queue.push_back(local);
            }
        }
    }
    // Label propagation between the two sides, inside A taken as a network
    // of its own: x goes where w(x, side) - d_x (D_side - [x there] d_x) / D
    // is larger (d the weight of a node's links inside A, D their sum),
    // staying on ties.
    std::vector<double>& inside = ws.linkWeight;  // d_x by local index; reset below
    double sideTotal[2] = {0.0, 0.0};
    for (int i = 0; i < size; ++i) {
        const int x = ws.members[i];
        double d = 0.0;
        const std::span<const int> neighbours = network.neighbours(x);
        for (std::size_t j = 0; j < neighbours.size(); ++j) {
            if (ws.localIndex[neighbours[j]] >= 0) {
                d += linkWeight(network, x, j);
            }
        }
        inside[i] = d;
        sideTotal[side[i]] += d;
    }
    const double total = sideTotal[0] + sideTotal[1];
    for (int sweep = 0; sweep < kSplitSweeps && total > 0.0; ++sweep) {
        for (int i = 0; i < size; ++i) {
            const int x = ws.members[i];
            double toSide[2] = {0.0, 0.0};
            const std::span<const int> neighbours = network.neighbours(x);
            for (std::size_t j = 0; j < neighbours.size(); ++j) {
                const int local = ws.localIndex[neighbours[j]];
                if (local >= 0 && local != i) {
                    toSide[side[local]] += linkWeight(network, x, j);
                }
            }
            const int own = side[i];
            const int other = 1 - own;
            const double stay = toSide[own] - inside[i] * (sideTotal[own] - inside[i]) / total;
            const double move = toSide[other] - inside[i] * sideTotal[other] / total;
            if (move > stay) {
                side[i] = other;
                sideTotal[own] -= inside[i];
                sideTotal[other] += inside[i];
            }
        }
    }
    for (int i = 0; i < size; ++i) {
        inside[i] = 0.0;
    }
    int onSecond = 0;
    for (const int s : side) {
        onSecond += s;
    }
    if (onSecond == 0 || onSecond == size) {
        releaseCommunity(ws);
        return false;
    }
    // Each side's connected parts get breadth-first trees; localIndex turns
    // -1 as a node is linked, so that it ends cleared.
    std::vector<int>& genes = individual.mutableGenes();
    for (int i = 0; i < size; ++i) {
        const int root = ws.members[i];
        if (ws.localIndex[root] < 0) {
            continue;
        }
        const int rootSide = side[i];
        ws.localIndex[root] = -1;
        genes[root] = root;
        queue.assign(1, root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int u = queue[head];
            for (const int w : network.neighbours(u)) {
                const int local = ws.localIndex[w];
                if (local >= 0 && side[local] == rootSide) {
                    ws.localIndex[w] = -1;
                    genes[w] = u;
                    queue.push_back(w);
                }
            }
        }
    }
    return true;
}

}  // namespace commpare
