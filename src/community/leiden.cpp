#include "community/leiden.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "community/fetch_ahead.h"
#include "community/move_gain.h"
#include "community/visit_queue.h"
#include "model/decoded_partition.h"

namespace commpare {

namespace {

template <typename T>
void fit(std::vector<T>& values, int n, T value) {
    if (values.size() < static_cast<std::size_t>(n)) {
        values.resize(static_cast<std::size_t>(n), value);
    }
}

// Adds each link of v into the tally of its end's group, group(w) >= 0; ends
// with group -1 are skipped.
template <typename Level, typename Group>
void tallyLinks(const Level& level, int v, Group&& group, NeighbourTally<>& tally) {
    tally.add([&](auto&& share) {
        level.forEachLink(v, [&](int w, double weight) {
            const int g = group(w);
            if (g >= 0) {
                share(g, weight);
            }
        });
    });
}

constexpr long long kVisitsPerNode = 64;

// Fast local moving: every node waits in a queue, first in a drawn order. A
// visited node moves to the community of its neighbours (or an empty one)
// that gains most, w(v, c) - scale k_v K_c with scale = γ / 2m; it stays on
// ties. When it moves, its neighbours outside its new community that are not
// waiting join the queue, until none waits or after 64 n visits. Returns
// whether any node moved. ws.communities must hold community ids below the
// level's node count, with their weights and sizes.
template <typename Level>
bool moveNodes(const Level& level, double scale, RandomSource& random, LeidenWorkspace& ws) {
    const int n = level.nodeCount();
    drawPermutation(n, random, ws.order);
    VisitQueue queue(ws.order, ws.queue);
    Communities& communities = ws.communities;
    communities.collectFree(n);
    bool moved = false;
    // Every move raises Q_γ when each link weighs the same both ways, so the
    // queue runs dry; a network that lists a link more often one way than
    // the other (or rounding of real weights) can make moves go round, which
    // this bound stops.
    long long visits = kVisitsPerNode * static_cast<long long>(n);
    const FetchAhead<LinkTally, double> fetchAhead{
        level.rowStarts(),
        level.rowEntries(),
        communities.of.data(),
        {ws.tally.cells.data(), communities.weight.data()}};
    while (!queue.empty() && visits-- > 0) {
        const int v = queue.pop();
        fetchAhead(queue.ahead(0), queue.ahead(1), queue.ahead(2), queue.ahead(3));
        const int own = communities.of[v];
        const double kv = level.nodeWeight(v);
        communities.remove(v, kv);
        tallyLinks(
            level, v, [&](int w) { return communities.of[w]; }, ws.tally);
        int best = own;
        double bestGain = moveGain(ws.tally[own], scale, kv, communities.weight[own]);
        for (const int c : ws.tally.touched()) {
            const double gain = moveGain(ws.tally[c], scale, kv, communities.weight[c]);
            if (gain > bestGain) {
                best = c;
                bestGain = gain;
            }
        }
        // Alone in a community of its own, a node gains 0.
        if (bestGain < 0.0 && communities.size[own] > 0) {
            best = communities.takeFree();
        }
        ws.tally.clear();
        communities.add(v, best, kv);
        if (best == own) {
            continue;
        }
        moved = true;
        level.forEachLink(v, [&](int w, double) {
            if (!queue.waiting(w) && communities.of[w] != best) {
                queue.push(w);
            }
        });
    }
    return moved;
}

// Refinement of ws.communities: every node starts alone; in a drawn order, a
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
        const int c = ws.communities.of[v];
        level.forEachLink(v, [&](int w, double weight) {
            if (ws.communities.of[w] == c) {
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
        const int c = ws.communities.of[v];
        const double kv = level.nodeWeight(v);
        const double total = ws.communities.weight[c];
        if (ws.refinedOutside[v] < scale * kv * (total - kv)) {
            continue;
        }
        tallyLinks(
            level, v, [&](int w) { return ws.communities.of[w] == c ? ws.refined[w] : -1; },
            ws.tally);
        int best = -1;
        double bestGain = 0.0;
        for (const int r : ws.tally.touched()) {
            const double weight = ws.refinedWeight[r];
            if (ws.refinedOutside[r] < scale * weight * (total - weight)) {
                continue;
            }
            const double gain = moveGain(ws.tally[r], scale, kv, weight);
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
        ws.tally.clear();
    }
}

// Builds the next level from the groups group[v] of the current one (ids
// below n): the community graph of the groups, each node's community
// ws.communities of any member, renumbered in order of first node. Rewrites
// ws.communities for the new level and moves levelOf on. Returns the new
// node count.
template <typename Level>
int aggregate(const Level& level, const std::vector<int>& group, CommunityGraph& next,
              LeidenWorkspace& ws) {
    const int n = level.nodeCount();
    const int nodes = communityGraph(level, group, next, ws.graph, ws.tally);
    const std::vector<int>& nodeOf = ws.graph.nodeOf;
    // The new level's communities: those of the members, renumbered.
    std::fill(ws.nextCommunity.begin(), ws.nextCommunity.begin() + n, -1);
    int communities = 0;
    std::vector<int>& levelCommunity = ws.levelCommunity;
    levelCommunity.assign(static_cast<std::size_t>(nodes), 0);
    for (int a = 0; a < nodes; ++a) {
        const int c = ws.communities.of[ws.graph.members[ws.graph.memberStart[a]]];
        if (ws.nextCommunity[c] < 0) {
            ws.nextCommunity[c] = communities++;
        }
        levelCommunity[a] = ws.nextCommunity[c];
    }
    for (int& x : ws.levelOf) {
        x = nodeOf[group[x]];
    }
    std::copy(levelCommunity.begin(), levelCommunity.end(), ws.communities.of.begin());
    ws.communities.recount(nodes, [&](int a) { return next.nodeWeights[a]; });
    return nodes;
}

// Levels of one iteration, from ws.communities on the network; returns the
// network's labels in `labels` (not yet numbered in order).
void iterate(const Network& network, double scale, bool unitNodes, RandomSource& random,
             std::vector<int>& labels, LeidenWorkspace& ws) {
    const NetworkLevel base{network, unitNodes};
    const int n = network.nodeCount();
    ws.levelOf.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        ws.levelOf[v] = v;
    }
    ws.communities.recount(n, [&](int v) { return base.nodeWeight(v); });
    int current = -1;  // which of ws.levels holds the current level; -1: the network
    auto step = [&](const auto& level) -> bool {
        moveNodes(level, scale, random, ws);
        const int count = level.nodeCount();
        int communities = 0;
        for (int c = 0; c < count; ++c) {
            communities += ws.communities.size[c] > 0 ? 1 : 0;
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
        CommunityGraph& next = ws.levels[current == 0 ? 1 : 0];
        aggregate(level, joined ? ws.refined : ws.communities.of, next, ws);
        current = current == 0 ? 1 : 0;
        return true;
    };
    bool more = step(base);
    while (more) {
        more = step(CommunityGraphLevel{ws.levels[current]});
    }
    labels.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        labels[v] = ws.communities.of[ws.levelOf[v]];
    }
}

}  // namespace

int leidenPartition(const Network& network, double resolution, int maxIterations,
                    RandomSource& random, std::vector<int>& labels, LeidenWorkspace& workspace,
                    QualityModel model) {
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
    ws.communities.fit(n);
    ws.tally.fit(n);
    fit(ws.refined, n, 0);
    fit(ws.refinedWeight, n, 0.0);
    fit(ws.refinedOutside, n, 0.0);
    fit(ws.refinedJoined, n, static_cast<unsigned char>(0));
    fit(ws.graph.nodeOf, n, 0);
    fit(ws.nextCommunity, n, 0);
    fit(ws.graph.memberStart, n + 1, 0);
    fit(ws.graph.members, n, 0);
    const bool potts = model == QualityModel::constantPotts;
    const double scale = potts ? resolution : resolution / total;
    int k = n;
    for (int iteration = 0; iteration < std::max(maxIterations, 1); ++iteration) {
        std::copy(labels.begin(), labels.end(), ws.communities.of.begin());
        ws.previous.assign(labels.begin(), labels.end());
        iterate(network, scale, potts, random, labels, ws);
        k = numberByFirstNode(labels, ws.graph.nodeOf);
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
