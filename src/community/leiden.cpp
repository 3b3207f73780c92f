#include "community/leiden.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "community/fetch_ahead.h"

namespace commpare {

namespace {

// The network itself as the first level: its strengths (degrees without
// weights) as node weights, its entries as links, each entry naming its own
// node left out.
struct NetworkLevel {
    const Network& network;
    int nodeCount() const { return network.nodeCount(); }
    const int* rowStarts() const { return network.offsets().data(); }
    const int* rowEntries() const { return network.neighbourList().data(); }
    double nodeWeight(int v) const {
        return network.weighted() ? network.strength(v) : static_cast<double>(network.degree(v));
    }
    template <typename Visit>
    void forEachLink(int v, Visit&& visit) const {
        const std::span<const int> neighbours = network.neighbours(v);
        if (network.weighted()) {
            const std::span<const double> weights = network.weights(v);
            for (std::size_t j = 0; j < neighbours.size(); ++j) {
                if (neighbours[j] != v) {
                    visit(neighbours[j], weights[j]);
                }
            }
        } else {
            for (const int w : neighbours) {
                if (w != v) {
                    visit(w, 1.0);
                }
            }
        }
    }
};

struct AggregateLevel {
    const AggregateNetwork& network;
    int nodeCount() const { return static_cast<int>(network.nodeWeights.size()); }
    const int* rowStarts() const { return network.offsets.data(); }
    const int* rowEntries() const { return network.targets.data(); }
    double nodeWeight(int v) const { return network.nodeWeights[v]; }
    template <typename Visit>
    void forEachLink(int v, Visit&& visit) const {
        for (int e = network.offsets[v]; e < network.offsets[v + 1]; ++e) {
            visit(network.targets[e], network.weights[e]);
        }
    }
};

template <typename T>
void fit(std::vector<T>& values, int n, T value) {
    if (values.size() < static_cast<std::size_t>(n)) {
        values.resize(static_cast<std::size_t>(n), value);
    }
}

// Adds each link of v into the tally of its end's group, group(w) >= 0; ends
// with group -1 are skipped. touched lists the groups in order of first link.
template <typename Level, typename Group>
void tallyLinks(const Level& level, int v, Group&& group, LeidenWorkspace& ws) {
    level.forEachLink(v, [&](int w, double weight) {
        const int g = group(w);
        if (g < 0) {
            return;
        }
        if (ws.tally[g] == 0.0) {
            ws.touched.push_back(g);
        }
        ws.tally[g] += weight;
    });
}

void clearTally(LeidenWorkspace& ws) {
    for (const int g : ws.touched) {
        ws.tally[g] = 0.0;
    }
    ws.touched.clear();
}

constexpr long long kVisitsPerNode = 64;

// Fast local moving: every node waits in a queue, first in a drawn order. A
// visited node moves to the community of its neighbours (or an empty one)
// that gains most, w(v, c) - scale k_v K_c with scale = γ / 2m; it stays on
// ties. When it moves, its neighbours outside its new community that are not
// waiting join the queue, until none waits or after 64 n visits. Returns
// whether any node moved. ws.community must
// hold community ids below the level's node count, with their weights and
// sizes.
template <typename Level>
bool moveNodes(const Level& level, double scale, RandomSource& random, LeidenWorkspace& ws) {
    const int n = level.nodeCount();
    drawPermutation(n, random, ws.order);
    ws.queue.assign(ws.order.begin(), ws.order.begin() + n);
    std::fill(ws.queued.begin(), ws.queued.begin() + n, 1);
    ws.emptyCommunities.clear();
    for (int c = n - 1; c >= 0; --c) {
        if (ws.communitySize[c] == 0) {
            ws.emptyCommunities.push_back(c);
        }
    }
    bool moved = false;
    int head = 0;
    int waiting = n;
    // Every move raises Q_γ when each link weighs the same both ways, so the
    // queue runs dry; a network that lists a link more often one way than
    // the other (or rounding of real weights) can make moves go round, which
    // this bound stops.
    long long visits = kVisitsPerNode * static_cast<long long>(n);
    const FetchAhead<double, double> fetchAhead{level.rowStarts(),
                                                level.rowEntries(),
                                                ws.community.data(),
                                                {ws.tally.data(), ws.communityWeight.data()}};
    auto queued = [&](int ahead) {
        if (waiting <= ahead) {
            return -1;
        }
        const int place = head + ahead;
        return ws.queue[place >= n ? place - n : place];
    };
    while (waiting > 0 && visits-- > 0) {
        const int v = ws.queue[head];
        fetchAhead(queued(1), queued(2), queued(3), queued(4));
        head = head + 1 == n ? 0 : head + 1;
        --waiting;
        ws.queued[v] = 0;
        const int own = ws.community[v];
        const double kv = level.nodeWeight(v);
        ws.communityWeight[own] -= kv;
        --ws.communitySize[own];
        tallyLinks(
            level, v, [&](int w) { return ws.community[w]; }, ws);
        int best = own;
        double bestGain = ws.tally[own] - scale * kv * ws.communityWeight[own];
        for (const int c : ws.touched) {
            const double gain = ws.tally[c] - scale * kv * ws.communityWeight[c];
            if (gain > bestGain) {
                best = c;
                bestGain = gain;
            }
        }
        // Alone in a community of its own, a node gains 0.
        if (bestGain < 0.0 && ws.communitySize[own] > 0) {
            best = ws.emptyCommunities.back();
            ws.emptyCommunities.pop_back();
        }
        clearTally(ws);
        ws.communityWeight[best] += kv;
        ++ws.communitySize[best];
        ws.community[v] = best;
        if (best == own) {
            continue;
        }
        moved = true;
        if (ws.communitySize[own] == 0) {
            ws.emptyCommunities.push_back(own);
        }
        level.forEachLink(v, [&](int w, double) {
            if (ws.queued[w] == 0 && ws.community[w] != best) {
                ws.queued[w] = 1;
                int tail = head + waiting;
                tail = tail >= n ? tail - n : tail;
                ws.queue[tail] = w;
                ++waiting;
            }
        });
    }
    return moved;
}

// Refinement of ws.community: every node starts alone; in a drawn order, a
// node still alone and well connected to the rest of its community
// (w(v, C - v) >= scale k_v (K_C - k_v)) joins the refined community of the
// same community that gains most, w(v, R) - scale k_v K_R > 0, among those
// well connected to the rest of it (w(R, C - R) >= scale K_R (K_C - K_R)).
// A refined community is named by its first node.
template <typename Level>
void refine(const Level& level, double scale, RandomSource& random, LeidenWorkspace& ws) {
    const int n = level.nodeCount();
    for (int v = 0; v < n; ++v) {
        ws.refined[v] = v;
        ws.refinedWeight[v] = level.nodeWeight(v);
        ws.refinedJoined[v] = 0;
        double outside = 0.0;
        const int c = ws.community[v];
        level.forEachLink(v, [&](int w, double weight) {
            if (ws.community[w] == c) {
                outside += weight;
            }
        });
        ws.refinedOutside[v] = outside;
    }
    drawPermutation(n, random, ws.order);
    for (int i = 0; i < n; ++i) {
        const int v = ws.order[i];
        if (ws.refined[v] != v || ws.refinedJoined[v] != 0) {
            continue;
        }
        const int c = ws.community[v];
        const double kv = level.nodeWeight(v);
        const double total = ws.communityWeight[c];
        if (ws.refinedOutside[v] < scale * kv * (total - kv)) {
            continue;
        }
        tallyLinks(
            level, v, [&](int w) { return ws.community[w] == c ? ws.refined[w] : -1; }, ws);
        int best = -1;
        double bestGain = 0.0;
        for (const int r : ws.touched) {
            const double weight = ws.refinedWeight[r];
            if (ws.refinedOutside[r] < scale * weight * (total - weight)) {
                continue;
            }
            const double gain = ws.tally[r] - scale * kv * weight;
            if (gain > bestGain) {
                best = r;
                bestGain = gain;
            }
        }
        if (best >= 0) {
            ws.refinedOutside[best] += ws.refinedOutside[v] - 2.0 * ws.tally[best];
            ws.refinedWeight[best] += kv;
            ws.refinedJoined[best] = 1;
            ws.refined[v] = best;
        }
        clearTally(ws);
    }
}

// Builds the next level from the groups group[v] of the current one (ids
// below n): a node per group numbered in order of first node, its community
// ws.community of any member, renumbered likewise. Rewrites ws.community,
// communityWeight and communitySize for the new level and moves levelOf on.
// Returns the new node count.
template <typename Level>
int aggregate(const Level& level, const std::vector<int>& group, AggregateNetwork& next,
              LeidenWorkspace& ws) {
    const int n = level.nodeCount();
    std::fill(ws.nextNode.begin(), ws.nextNode.begin() + n, -1);
    std::fill(ws.nextCommunity.begin(), ws.nextCommunity.begin() + n, -1);
    int nodes = 0;
    int communities = 0;
    next.nodeWeights.clear();
    for (int v = 0; v < n; ++v) {
        if (ws.nextNode[group[v]] < 0) {
            ws.nextNode[group[v]] = nodes++;
            next.nodeWeights.push_back(0.0);
        }
        next.nodeWeights[ws.nextNode[group[v]]] += level.nodeWeight(v);
    }
    // Members grouped by their next node, in node order.
    std::fill(ws.memberStart.begin(), ws.memberStart.begin() + nodes + 1, 0);
    for (int v = 0; v < n; ++v) {
        ++ws.memberStart[ws.nextNode[group[v]] + 1];
    }
    for (int a = 0; a < nodes; ++a) {
        ws.memberStart[a + 1] += ws.memberStart[a];
    }
    for (int v = 0; v < n; ++v) {
        ws.members[ws.memberStart[ws.nextNode[group[v]]]++] = v;
    }
    for (int a = nodes; a > 0; --a) {
        ws.memberStart[a] = ws.memberStart[a - 1];
    }
    ws.memberStart[0] = 0;
    next.offsets.assign(1, 0);
    next.targets.clear();
    next.weights.clear();
    for (int a = 0; a < nodes; ++a) {
        for (int m = ws.memberStart[a]; m < ws.memberStart[a + 1]; ++m) {
            const int v = ws.members[m];
            tallyLinks(
                level, v,
                [&](int w) {
                    const int b = ws.nextNode[group[w]];
                    return b == a ? -1 : b;
                },
                ws);
        }
        for (const int b : ws.touched) {
            next.targets.push_back(b);
            next.weights.push_back(ws.tally[b]);
        }
        clearTally(ws);
        next.offsets.push_back(static_cast<int>(next.targets.size()));
    }
    // The new level's communities: those of the members, renumbered.
    std::vector<int>& levelCommunity = ws.levelCommunity;
    levelCommunity.assign(static_cast<std::size_t>(nodes), 0);
    for (int a = 0; a < nodes; ++a) {
        const int c = ws.community[ws.members[ws.memberStart[a]]];
        if (ws.nextCommunity[c] < 0) {
            ws.nextCommunity[c] = communities++;
        }
        levelCommunity[a] = ws.nextCommunity[c];
    }
    for (int& x : ws.levelOf) {
        x = ws.nextNode[group[x]];
    }
    std::fill(ws.communityWeight.begin(), ws.communityWeight.begin() + nodes, 0.0);
    std::fill(ws.communitySize.begin(), ws.communitySize.begin() + nodes, 0);
    for (int a = 0; a < nodes; ++a) {
        ws.community[a] = levelCommunity[a];
        ws.communityWeight[levelCommunity[a]] += next.nodeWeights[a];
        ++ws.communitySize[levelCommunity[a]];
    }
    return nodes;
}

// ws.community of the current level's communities, counted.
template <typename Level>
void countCommunities(const Level& level, LeidenWorkspace& ws) {
    const int n = level.nodeCount();
    std::fill(ws.communityWeight.begin(), ws.communityWeight.begin() + n, 0.0);
    std::fill(ws.communitySize.begin(), ws.communitySize.begin() + n, 0);
    for (int v = 0; v < n; ++v) {
        ws.communityWeight[ws.community[v]] += level.nodeWeight(v);
        ++ws.communitySize[ws.community[v]];
    }
}

// Levels of one iteration, from ws.community on the network; returns the
// network's labels in `labels` (not yet numbered in order).
void iterate(const Network& network, double scale, RandomSource& random, std::vector<int>& labels,
             LeidenWorkspace& ws) {
    const NetworkLevel base{network};
    const int n = network.nodeCount();
    ws.levelOf.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        ws.levelOf[v] = v;
    }
    countCommunities(base, ws);
    int current = -1;  // which of ws.levels holds the current level; -1: the network
    auto step = [&](const auto& level) -> bool {
        moveNodes(level, scale, random, ws);
        const int count = level.nodeCount();
        int communities = 0;
        for (int c = 0; c < count; ++c) {
            communities += ws.communitySize[c] > 0 ? 1 : 0;
        }
        if (communities == count) {
            return false;
        }
        refine(level, scale, random, ws);
        // When refinement joins nothing, the communities themselves are
        // aggregated, so that every level is smaller than the one below.
        bool joined = false;
        for (int v = 0; v < count && !joined; ++v) {
            joined = ws.refined[v] != v;
        }
        AggregateNetwork& next = ws.levels[current == 0 ? 1 : 0];
        aggregate(level, joined ? ws.refined : ws.community, next, ws);
        current = current == 0 ? 1 : 0;
        return true;
    };
    bool more = step(base);
    while (more) {
        more = step(AggregateLevel{ws.levels[current]});
    }
    labels.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        labels[v] = ws.community[ws.levelOf[v]];
    }
}

// Renumbers labels 0 .. k - 1 in order of first node; returns k. `map` is
// scratch of at least labels.size() entries.
int numberInOrder(std::vector<int>& labels, std::vector<int>& map) {
    const int n = static_cast<int>(labels.size());
    std::fill(map.begin(), map.begin() + n, -1);
    int k = 0;
    for (int& label : labels) {
        if (map[label] < 0) {
            map[label] = k++;
        }
        label = map[label];
    }
    return k;
}

}  // namespace

int leidenPartition(const Network& network, double resolution, int maxIterations,
                    RandomSource& random, std::vector<int>& labels, LeidenWorkspace& workspace) {
    LeidenWorkspace& ws = workspace;
    const int n = network.nodeCount();
    labels.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        labels[v] = v;
    }
    const double total =
        network.weighted() ? network.totalWeight() : static_cast<double>(network.edgeCount());
    if (n == 0 || total <= 0.0) {
        return n;
    }
    fit(ws.community, n, 0);
    fit(ws.communityWeight, n, 0.0);
    fit(ws.communitySize, n, 0);
    fit(ws.queued, n, static_cast<unsigned char>(0));
    fit(ws.tally, n, 0.0);
    fit(ws.refined, n, 0);
    fit(ws.refinedWeight, n, 0.0);
    fit(ws.refinedOutside, n, 0.0);
    fit(ws.refinedJoined, n, static_cast<unsigned char>(0));
    fit(ws.nextNode, n, 0);
    fit(ws.nextCommunity, n, 0);
    fit(ws.memberStart, n + 1, 0);
    fit(ws.members, n, 0);
    const double scale = resolution / total;
    int k = n;
    for (int iteration = 0; iteration < std::max(maxIterations, 1); ++iteration) {
        std::copy(labels.begin(), labels.end(), ws.community.begin());
        ws.previous.assign(labels.begin(), labels.end());
        iterate(network, scale, random, labels, ws);
        k = numberInOrder(labels, ws.nextNode);
        if (labels == ws.previous) {
            break;
        }
        ws.previous.assign(labels.begin(), labels.end());
    }
    return k;
}

double resolutionQuality(const Network& network, std::span<const int> labels, double resolution) {
    const int n = network.nodeCount();
    assert(static_cast<int>(labels.size()) == n);
    int communities = 0;
    for (const int label : labels) {
        communities = std::max(communities, label + 1);
    }
    std::vector<double> strength(static_cast<std::size_t>(communities), 0.0);
    double inside = 0.0;
    double total = 0.0;
    for (int v = 0; v < n; ++v) {
        const std::span<const int> neighbours = network.neighbours(v);
        for (std::size_t j = 0; j < neighbours.size(); ++j) {
            const double weight = network.weighted() ? network.weights(v)[j] : 1.0;
            total += weight;
            strength[labels[v]] += weight;
            if (labels[neighbours[j]] == labels[v]) {
                inside += weight;
            }
        }
    }
    if (total == 0.0) {
        return 0.0;
    }
    double spread = 0.0;
    for (const double k : strength) {
        spread += (k / total) * (k / total);
    }
    return inside / total - resolution * spread;
}

}  // namespace commpare
