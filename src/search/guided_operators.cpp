#include "search/guided_operators.h"

#include <algorithm>
#include <cassert>

#include "community/random.h"
#include "model/listed_both_ways.h"
#include "search/scale_operators.h"

namespace commpare {

namespace {

void markAffected(GuidedWorkspace& workspace, int label) {
    if (workspace.affected[label] == 0) {
        workspace.affected[label] = 1;
        workspace.affectedLabels.push_back(label);
    }
}

// Repairs the trees of every community whose label is marked, then clears
// the marks. In such a community some nodes left or joined, so a node's links
// may now lead out of it: such a node and those linked through it are cut
// off. Nodes whose links stay inside the community keep them; each cut node
// is linked again, breadth first from the kept part, and cut nodes that the
// kept part cannot reach get trees of their own. The result is the
// connected parts of every marked community. O(n) for the scan, plus the
// walks and the degrees of the cut nodes.
void repairMarked(const Network& network, std::span<const int> labels, std::vector<int>& genes,
                  GuidedWorkspace& workspace) {
    if (workspace.affectedLabels.empty()) {
        return;
    }
    const int n = static_cast<int>(labels.size());
    std::vector<int>& nodes = workspace.relink;
    nodes.clear();
    for (int v = 0; v < n; ++v) {
        if (workspace.affected[labels[v]] != 0) {
            nodes.push_back(v);
        }
    }
    enum : unsigned char { kUnknown = 0, kOnWalk, kKept, kCut };
    std::vector<unsigned char>& state = workspace.state;
    if (state.size() < static_cast<std::size_t>(n)) {
        state.assign(static_cast<std::size_t>(n), kUnknown);
    }
    // Each walk follows the links inside the community until it meets a node
    // already judged, closes a loop, or leaves the community (cut). The first
    // loop found in a community is kept as its cycle (its mark turns to 2);
    // any further loop, made of nodes that joined and linked to each other,
    // is cut, so that a community never decodes as two.
    auto closeLoop = [&](int label) -> unsigned char {
        if (workspace.affected[label] == 2) {
            return kCut;
        }
        workspace.affected[label] = 2;
        return kKept;
    };
    for (const int start : nodes) {
        if (state[start] != kUnknown) {
            continue;
        }
        workspace.path.clear();
        int y = start;
        unsigned char verdict;
        while (true) {
            state[y] = kOnWalk;
            workspace.path.push_back(y);
            const int z = genes[y];
            if (z == y || z < 0 || z >= n) {
                verdict = closeLoop(labels[y]);
                break;
            }
            if (labels[z] != labels[y]) {
                verdict = kCut;
                break;
            }
            if (state[z] == kOnWalk) {
                verdict = closeLoop(labels[y]);
                break;
            }
            if (state[z] != kUnknown) {
                verdict = state[z];
                break;
            }
            y = z;
        }
        for (const int x : workspace.path) {
            state[x] = verdict;
        }
    }

    // Cut nodes next to the kept part join it, then breadth first from them.
    std::vector<int>& queue = workspace.queue;
    queue.clear();
    for (const int c : nodes) {
        if (state[c] != kCut) {
            continue;
        }
        for (const int w : network.neighbours(c)) {
            if (labels[w] == labels[c] && state[w] == kKept) {
                genes[c] = w;
                state[c] = kKept;
                queue.push_back(c);
                break;
            }
        }
    }
    auto spread = [&](std::size_t head) {
        for (; head < queue.size(); ++head) {
            const int u = queue[head];
            for (const int w : network.neighbours(u)) {
                if (state[w] == kCut && labels[w] == labels[u]) {
                    genes[w] = u;
                    state[w] = kKept;
                    queue.push_back(w);
                }
            }
        }
    };
    spread(0);
    // What the kept part cannot reach becomes communities of its own.
    for (const int c : nodes) {
        if (state[c] == kCut) {
            genes[c] = c;
            state[c] = kKept;
            const std::size_t head = queue.size();
            queue.push_back(c);
            spread(head);
        }
    }
    for (const int v : nodes) {
        state[v] = kUnknown;
    }
    for (const int label : workspace.affectedLabels) {
        workspace.affected[label] = 0;
    }
    workspace.affectedLabels.clear();
}

// True when some other node links to p. Such a node is one of p's neighbours,
// since genes follow links listed both ways.
bool hasChildren(const Network& network, std::span<const int> genes, int p) {
    for (const int w : network.neighbours(p)) {
        if (w != p && genes[w] == p) {
            return true;
        }
    }
    return false;
}

// The label that holds most of p's entries (weights summed per label when
// the network has them), drawn among ties in order of first appearance (a
// TieDraw: p's own label wins the ties it takes part in). Counts of entries
// are whole numbers, exact as doubles, so they tie as counts. The tally must
// be clear and is left so. Requires degree(p) >= 1.
int majorityLabel(const Network& network, std::span<const int> labels, int p, RandomSource& random,
                  GuidedWorkspace& workspace) {
    NeighbourTally<>& tally = workspace.tally;
    const std::span<const int> neighbours = network.neighbours(p);
    tally.add([&](auto&& share) {
        for (std::size_t j = 0; j < neighbours.size(); ++j) {
            share(labels[neighbours[j]], network.weighted() ? network.weights(p)[j] : 1.0);
        }
    });
    const int own = labels[p];
    const double held = tally[own];
    TieDraw<double> draw =
        held > 0.0 ? TieDraw<double>::holding(own, held) : TieDraw<double>::from(own, 0.0);
    for (const int label : tally.touched()) {
        if (label != own || held <= 0.0) {
            draw.offer(label, tally[label], random);
        }
    }
    tally.clear();
    return draw.chosen();
}

// The communities of an Individual as labels 0 .. k - 1 in the numbering of
// decodeGenes; returns k. The labels are decoded into the workspace each time:
// a candidate carries no labels of its own.
int currentLabels(const Individual& individual, std::vector<int>& labels,
                  GuidedWorkspace& workspace) {
    return decodeLabels(individual.genes(), workspace.decoded.walkNodes, labels);
}

void prepare(GuidedWorkspace& workspace, std::size_t n) {
    if (workspace.affected.size() < n + 1) {
        workspace.affected.assign(n + 1, 0);
    }
    workspace.tally.fit(static_cast<int>(n) + 1);
}

}  // namespace

void encodePartition(const Network& network, std::span<const int> labels, std::vector<int>& genes,
                     GuidedWorkspace& workspace) {
    const int n = network.nodeCount();
    assert(static_cast<int>(labels.size()) == n);
    genes.resize(static_cast<std::size_t>(n));
    // A node's label until a tree takes it in, then -1: one read tells
    // whether a neighbour is a member still to be linked.
    assert(std::all_of(labels.begin(), labels.end(), [](int label) { return label >= 0; }));
    std::vector<int>& open = workspace.relink;
    open.assign(labels.begin(), labels.end());
    std::vector<int>& queue = workspace.queue;
    for (int root = 0; root < n; ++root) {
        const int label = open[root];
        if (label < 0) {
            continue;
        }
        open[root] = -1;
        genes[root] = root;
        queue.clear();
        queue.push_back(root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int u = queue[head];
            for (const int w : network.neighbours(u)) {
                if (open[w] == label) {
                    open[w] = -1;
                    genes[w] = u;
                    queue.push_back(w);
                }
            }
        }
    }
}

void communityMutation(Individual& individual, const Network& network, int count, double randomRate,
                       int attempts, RandomSource& random, GuidedWorkspace& workspace,
                       std::span<const int> knownLabels) {
    const int n = individual.geneCount();
    if (count <= 0 || n == 0) {
        return;
    }
    assert(n == network.nodeCount());
    prepare(workspace, static_cast<std::size_t>(n));
    std::vector<int>& labels = workspace.labels;
    if (knownLabels.empty()) {
        currentLabels(individual, labels, workspace);
    } else {
        assert(static_cast<int>(knownLabels.size()) == n);
        labels.assign(knownLabels.begin(), knownLabels.end());
    }
    std::vector<int>& genes = individual.mutableGenes();

    // The genes always encode the current labels, except in communities
    // marked for relinking: a node that nothing links to can leave its
    // community alone, so only a move of a node with children marks the
    // community it leaves.
    workspace.geneMoves.clear();
    for (int t = 0; t < count; ++t) {
        const int p = drawBelow(random, n);
        const double u = random.randomUnit();
        const int degree = network.degree(p);
        if (u < randomRate) {
            const int value = degree > 0 ? network.neighbour(p, drawBelow(random, degree)) : p;
            workspace.geneMoves.emplace_back(p, value);
        } else {
            // A node already in its neighbours' majority community does not
            // move; up to `attempts` nodes are tried for one that does.
            for (int attempt = 0; attempt < attempts; ++attempt) {
                const int q = attempt == 0 ? p : drawBelow(random, n);
                if (network.degree(q) == 0) {
                    continue;
                }
                const int label = majorityLabel(network, labels, q, random, workspace);
                if (label == labels[q]) {
                    continue;
                }
                if (workspace.affected[labels[q]] == 0 && hasChildren(network, genes, q)) {
                    markAffected(workspace, labels[q]);
                }
                labels[q] = label;
                for (const int w : network.neighbours(q)) {
                    if (w != q && labels[w] == label) {
                        genes[q] = w;
                        break;
                    }
                }
                break;
            }
        }
    }
    repairMarked(network, labels, genes, workspace);
    for (const auto& [p, value] : workspace.geneMoves) {
        genes[p] = value;
    }
}

namespace {

// Nodes whose label is `label`, in ascending order.
void collect(std::span<const int> labels, int label, std::vector<int>& out) {
    out.clear();
    for (int v = 0; v < static_cast<int>(labels.size()); ++v) {
        if (labels[v] == label) {
            out.push_back(v);
        }
    }
}

// The link entries that `nodes` list.
long long entriesOf(const Network& network, std::span<const int> nodes) {
    long long entries = 0;
    for (const int x : nodes) {
        entries += network.degree(x);
    }
    return entries;
}

// Lays `community` over the partition as a community of its own with label k
// (unused so far), linked as `donorGenes` link it (the donor's genes of a
// whole community stay inside it), and relinks what remains of the
// communities it took nodes from.
void importCommunity(const Network& network, std::vector<int>& genes, std::vector<int>& labels,
                     int k, std::span<const int> community, std::span<const int> donorGenes,
                     GuidedWorkspace& workspace) {
    for (std::size_t i = 0; i < community.size(); ++i) {
        const int x = community[i];
        markAffected(workspace, labels[x]);
        labels[x] = k;
        genes[x] = donorGenes[i];
    }
    repairMarked(network, labels, genes, workspace);
}

}  // namespace

void communityCrossover(Individual& first, Individual& second, const Network& network,
                        RandomSource& random, GuidedWorkspace& workspace) {
    const int n = first.geneCount();
    assert(second.geneCount() == n && n == network.nodeCount());
    if (n == 0) {
        return;
    }
    prepare(workspace, static_cast<std::size_t>(n));
    const int v = drawBelow(random, n);
    std::vector<int>& a = first.mutableGenes();
    std::vector<int>& b = second.mutableGenes();
    const int ka = currentLabels(first, workspace.labels, workspace);
    const int kb = currentLabels(second, workspace.otherLabels, workspace);
    std::vector<int>& fromFirst = workspace.members;
    std::vector<int>& fromSecond = workspace.otherMembers;
    collect(workspace.labels, workspace.labels[v], fromFirst);
    collect(workspace.otherLabels, workspace.otherLabels[v], fromSecond);
    const long long largest = largeCommunityEntries(network);
    if (entriesOf(network, fromFirst) > largest || entriesOf(network, fromSecond) > largest) {
        return;
    }
    // Donor genes, taken before either parent changes.
    std::vector<int>& firstGenes = workspace.donorGenes;
    std::vector<int>& secondGenes = workspace.otherDonorGenes;
    firstGenes.clear();
    for (const int x : fromFirst) {
        firstGenes.push_back(a[x]);
    }
    secondGenes.clear();
    for (const int x : fromSecond) {
        secondGenes.push_back(b[x]);
    }
    importCommunity(network, a, workspace.labels, ka, fromSecond, secondGenes, workspace);
    importCommunity(network, b, workspace.otherLabels, kb, fromFirst, firstGenes, workspace);
}

Network mutualLinks(const Network& network) {
    const int n = network.nodeCount();
    const BothWays both = matchBothWays(network.offsets(), network.neighbourList(), true);
    std::vector<int> keptOffsets{0};
    std::vector<int> kept;
    std::vector<double> keptWeights;
    kept.reserve(network.neighbourList().size() - static_cast<std::size_t>(both.unmatched));
    if (network.weighted()) {
        keptWeights.reserve(kept.capacity());
    }
    for (int u = 0; u < n; ++u) {
        for (int e = network.offsets()[u]; e < network.offsets()[u + 1]; ++e) {
            if (both.matched[e] != 0) {
                kept.push_back(network.neighbourList()[e]);
                if (network.weighted()) {
                    keptWeights.push_back(network.weightList()[e]);
                }
            }
        }
        keptOffsets.push_back(static_cast<int>(kept.size()));
    }
    return Network(std::move(keptOffsets), std::move(kept), std::move(keptWeights));
}

}  // namespace commpare
