#include "search/scale_operators.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "community/move_gain.h"
#include "community/random.h"

namespace commpare {

namespace {

// Passes of label propagation between the two sides of a split.
constexpr int kSplitSweeps = 3;

// Link entries a merge draws, at most, looking for one between communities.
constexpr int kMergeDraws = 64;

double linkWeight(const Network& network, int v, std::size_t j) {
    return network.weighted() ? network.weights(v)[j] : 1.0;
}

// Sizes the per-node vectors on first use.
void prepare(ScaleWorkspace& ws, int nodeCount) {
    const auto n = static_cast<std::size_t>(nodeCount);
    if (ws.localIndex.size() < n) {
        ws.localIndex.assign(n, -1);
        ws.linkWeight.assign(n, 0.0);
    }
}

// The members of p's community, breadth first from p through links inside
// it; localIndex gives each its place. Stops, with the members found so far,
// once it has read more than maxEntries link entries; returns whether it
// read the whole community.
bool collectCommunity(const Network& network, std::span<const int> labels, int p,
                      long long maxEntries, ScaleWorkspace& ws) {
    prepare(ws, network.nodeCount());
    const int label = labels[p];
    ws.members.clear();
    ws.members.push_back(p);
    ws.localIndex[p] = 0;
    long long read = 0;
    for (std::size_t head = 0; head < ws.members.size(); ++head) {
        const std::span<const int> neighbours = network.neighbours(ws.members[head]);
        read += static_cast<long long>(neighbours.size());
        if (read > maxEntries) {
            return false;
        }
        for (const int w : neighbours) {
            if (labels[w] == label && ws.localIndex[w] < 0) {
                ws.localIndex[w] = static_cast<int>(ws.members.size());
                ws.members.push_back(w);
            }
        }
    }
    return true;
}

void releaseCommunity(ScaleWorkspace& ws) {
    for (const int x : ws.members) {
        ws.localIndex[x] = -1;
    }
}

}  // namespace

long long largeCommunityEntries(const Network& network) {
    return std::max<long long>(4096, static_cast<long long>(network.neighbourList().size()) / 16);
}

bool mergeCommunity(Individual& individual, std::span<const int> labels, const Network& network,
                    RandomSource& random, ScaleWorkspace& ws) {
    const int n = network.nodeCount();
    assert(individual.geneCount() == n && static_cast<int>(labels.size()) == n);
    const std::vector<int>& offsets = network.offsets();
    const auto entries = static_cast<int>(network.neighbourList().size());
    const double heaviest = network.heaviestWeight();
    if (entries == 0 || (network.weighted() && heaviest <= 0.0)) {
        return false;
    }
    int u = -1;
    int w = -1;
    for (int draw = 0; draw < kMergeDraws; ++draw) {
        const int e = drawBelow(random, entries);
        const int v = static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), e) -
                                       offsets.begin()) -
                      1;
        const int other = network.neighbourList()[e];
        if (labels[v] == labels[other]) {
            continue;
        }
        // A link of the heaviest weight is taken without a draw, so that
        // weights that are all equal draw as no weights.
        if (network.weighted() && network.weightList()[e] < heaviest &&
            !(random.randomUnit() * heaviest < network.weightList()[e])) {
            continue;
        }
        u = v;
        w = other;
        break;
    }
    if (u < 0) {
        return false;
    }
    // The gene path from u until it meets itself; reversing it leaves every
    // node of u's community leading to u, which links out to w.
    prepare(ws, n);
    std::vector<int>& genes = individual.mutableGenes();
    std::vector<int>& path = ws.members;
    path.clear();
    for (int x = u; ws.localIndex[x] < 0; x = genes[x]) {
        assert(genes[x] >= 0 && genes[x] < n);
        ws.localIndex[x] = 0;
        path.push_back(x);
    }
    for (std::size_t i = path.size() - 1; i >= 1; --i) {
        genes[path[i]] = path[i - 1];
    }
    genes[u] = w;
    releaseCommunity(ws);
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
    const bool whole = collectCommunity(network, labels, p, largeCommunityEntries(network), ws);
    const auto size = static_cast<int>(ws.members.size());
    if (!whole || size < 2) {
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
    // is larger (d the weight of a node's links inside A, D their sum: the
    // move gain with scale 1 / D), staying on ties.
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
    const double scale = total > 0.0 ? 1.0 / total : 0.0;  // no sweep without links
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
            const double stay = moveGain(toSide[own], scale, inside[i], sideTotal[own] - inside[i]);
            const double move = moveGain(toSide[other], scale, inside[i], sideTotal[other]);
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
