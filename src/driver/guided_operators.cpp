/*
 * Changes candidate partitions a community at a time while keeping them encoded as one link gene
 * per node. Both operators decode the genes to labels, group the nodes by label, edit the labels
 * and rebuild breadth-first trees for the affected communities only. The group lists keep the
 * membership from before the edit, so they supply the nodes to relink and, in a crossover, the
 * communities to exchange. Tallies and affected marks must be back at zero after use, because the
 * next use of the workspace counts on it.
 */
#include "driver/guided_operators.h"

#include <cassert>

#include "driver/label_propagation.h"

namespace commpare {

namespace {

// Members grouped by label 0 .. k - 1, each group in ascending node order.
void groupMembers(const std::vector<int>& labels, int k, std::vector<int>& offsets,
                  std::vector<int>& members) {
    // A counting sort, with the size of group c counted in slot c + 1 so that the running sum
    // turns it into a start. Labels {0, 1, 0} with k = 2 count to {0, 2, 1}, sum to {0, 2, 3} and
    // give members {0, 2, 1}.
    offsets.assign(static_cast<std::size_t>(k) + 1, 0);
    for (const int label : labels) {
        ++offsets[label + 1];
    }
    for (int c = 0; c < k; ++c) {
        offsets[c + 1] += offsets[c];
    }
    members.resize(labels.size());
    // offsets[c] serves as the next free slot of group c while filling, and
    // is restored afterwards.
    for (int v = 0; v < static_cast<int>(labels.size()); ++v) {
        members[offsets[labels[v]]++] = v;
    }
    // Filling has moved each start to its group's end, which is the next group's start. Shifting
    // from the top down reads each slot before it is overwritten.
    for (int c = k; c > 0; --c) {
        offsets[c] = offsets[c - 1];
    }
    offsets[0] = 0;
}

// Raising the epoch makes every node unvisited at once, without clearing the stamps.
void startVisit(GuidedWorkspace& workspace, std::size_t n) {
    if (workspace.visited.size() < n) {
        workspace.visited.assign(n, 0);
        workspace.epoch = 0;
    }
    // When the counter wraps to 0, old stamps could match new epochs, so they are cleared and 0 is
    // never used as a live epoch.
    if (++workspace.epoch == 0) {
        workspace.visited.assign(workspace.visited.size(), 0);
        workspace.epoch = 1;
    }
}

// Breadth-first trees over same-label links, one per connected part of a
// community, rooted at the first node of `nodes` met in that part. Every
// community met must have all its nodes in `nodes`.
void linkTrees(const Network& network, std::span<const int> labels, std::span<const int> nodes,
               std::vector<int>& genes, GuidedWorkspace& workspace) {
    // Each node links to the one that found it, so following genes inside a tree ends at its
    // self-linked root: a path 0-1-2 under one label gets genes {0, 0, 1}. A node missing from the
    // list could go unreached and keep a stale link into another community.
    startVisit(workspace, labels.size());
    std::vector<unsigned>& visited = workspace.visited;
    const unsigned epoch = workspace.epoch;
    std::vector<int>& queue = workspace.queue;
    for (const int root : nodes) {
        if (visited[root] == epoch) {
            continue;
        }
        visited[root] = epoch;
        genes[root] = root;
        queue.clear();
        queue.push_back(root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int u = queue[head];
            const int label = labels[u];
            for (const int w : network.neighbours(u)) {
                if (visited[w] != epoch && labels[w] == label) {
                    visited[w] = epoch;
                    genes[w] = u;
                    queue.push_back(w);
                }
            }
        }
    }
}

void markAffected(GuidedWorkspace& workspace, int label) {
    if (workspace.affected[label] == 0) {
        workspace.affected[label] = 1;
        workspace.affectedLabels.push_back(label);
    }
}

// Relinks every node of the affected labels that existed before the change
// (labels below oldCount, whose old members are listed in offsets/members),
// then clears the marks.
void relinkAffected(const Network& network, std::span<const int> labels, int oldCount,
                    const std::vector<int>& offsets, const std::vector<int>& members,
                    std::vector<int>& genes, GuidedWorkspace& workspace) {
    workspace.relink.clear();
    for (const int label : workspace.affectedLabels) {
        workspace.affected[label] = 0;
        // Labels from oldCount on have no range in offsets. Nodes under such a label are still
        // relinked, because the label each of them left is marked.
        if (label < oldCount) {
            workspace.relink.insert(workspace.relink.end(), members.begin() + offsets[label],
                                    members.begin() + offsets[label + 1]);
        }
    }
    workspace.affectedLabels.clear();
    linkTrees(network, labels, workspace.relink, genes, workspace);
}

// The label that most of p's adjacency entries carry; ties drawn at random
// in order of first appearance. Requires degree(p) >= 1.
int majorityLabel(const Network& network, std::span<const int> labels, int p, RandomSource& random,
                  GuidedWorkspace& workspace) {
    for (const int w : network.neighbours(p)) {
        // A count of 0 before the increment means a first meeting, so each label is listed once.
        if (workspace.tally[labels[w]]++ == 0) {
            workspace.touched.push_back(labels[w]);
        }
    }
    // Counts are at least 1, so the first label listed always replaces this start, and p's own
    // label gets no preference. The k-th tie wins with probability 1 / k, which is even: of three
    // tied labels the first survives with 1/2 * 2/3 = 1/3.
    int best = 0;
    int bestLabel = labels[p];
    int ties = 0;
    for (const int label : workspace.touched) {
        const int count = workspace.tally[label];
        if (count > best) {
            best = count;
            bestLabel = label;
            ties = 1;
        } else if (count == best) {
            ++ties;
            if (drawBelow(random, ties) == 0) {
                bestLabel = label;
            }
        }
    }
    for (const int label : workspace.touched) {
        workspace.tally[label] = 0;
    }
    workspace.touched.clear();
    return bestLabel;
}

void prepare(GuidedWorkspace& workspace, std::size_t n) {
    // The extra cell covers the new label k of a crossover, which equals n when every node stands
    // alone.
    if (workspace.tally.size() < n + 1) {
        workspace.tally.assign(n + 1, 0);
        workspace.affected.assign(n + 1, 0);
    }
}

}  // namespace

int decodeLabels(std::span<const int> genes, std::vector<int>& labels, std::vector<int>& path) {
    const int n = static_cast<int>(genes.size());
    labels.assign(genes.size(), -1);
    int c = 0;
    for (int i = 0; i < n; ++i) {
        if (labels[i] != -1) {
            continue;
        }
        path.clear();
        int v = i;
        // The walk labels nodes with c provisionally until it meets a labelled one. Genes {1, 1,
        // 0, 3} give labels {0, 0, 0, 1}: the walk from 2 runs into group 0 and takes its label.
        while (labels[v] == -1) {
            labels[v] = c;
            path.push_back(v);
            const int next = genes[v];
            // An out-of-range gene keeps v in place; v is labelled by now, so the walk ends there.
            v = (next >= 0 && next < n) ? next : v;
        }
        // Meeting its own label means the walk closed a cycle and found a new group. Otherwise c
        // stays free for the next walk, which keeps the labels without gaps.
        if (labels[v] == c) {
            ++c;
        } else {
            for (const int x : path) {
                labels[x] = labels[v];
            }
        }
    }
    return c;
}

void encodePartition(const Network& network, std::span<const int> labels, std::vector<int>& genes,
                     GuidedWorkspace& workspace) {
    const int n = network.nodeCount();
    assert(static_cast<int>(labels.size()) == n);
    genes.resize(static_cast<std::size_t>(n));
    workspace.relink.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        workspace.relink[v] = v;
    }
    linkTrees(network, labels, workspace.relink, genes, workspace);
}

void communityMutation(Individual& individual, const Network& network, int count, double randomRate,
                       RandomSource& random, GuidedWorkspace& workspace) {
    const int n = individual.geneCount();
    if (count <= 0 || n == 0) {
        return;
    }
    assert(n == network.nodeCount());
    prepare(workspace, static_cast<std::size_t>(n));
    std::vector<int>& genes = individual.mutableGenes();
    std::vector<int>& labels = workspace.labels;
    const int k = decodeLabels(genes, labels, workspace.path);
    groupMembers(labels, k, workspace.memberOffsets, workspace.members);

    workspace.geneMoves.clear();
    for (int t = 0; t < count; ++t) {
        const int p = drawBelow(random, n);
        const double u = random.randomUnit();
        const int degree = network.degree(p);
        if (u < randomRate) {
            const int value = degree > 0 ? network.neighbour(p, drawBelow(random, degree)) : p;
            // The link is held back because relinking may rewrite the gene of p.
            workspace.geneMoves.emplace_back(p, value);
        } else if (degree > 0) {
            // Labels moved in earlier rounds already count here, so the rounds build on each
            // other.
            const int label = majorityLabel(network, labels, p, random, workspace);
            if (label != labels[p]) {
                markAffected(workspace, labels[p]);
                markAffected(workspace, label);
                labels[p] = label;
            }
        }
    }
    relinkAffected(network, labels, k, workspace.memberOffsets, workspace.members, genes,
                   workspace);
    // Links apply in draw order, so a node drawn twice keeps the later one. A link into p's own
    // subtree cuts that subtree off: genes {0, 0, 1} with genes[1] = 2 decode to {0} and {1, 2}.
    for (const auto& [p, value] : workspace.geneMoves) {
        genes[p] = value;
    }
}

namespace {

// Gives the nodes of `community` a label of their own (k, unused so far) and
// relinks every community that changed.
void importCommunity(const Network& network, std::vector<int>& genes, std::vector<int>& labels,
                     int k, const std::vector<int>& offsets, const std::vector<int>& members,
                     std::span<const int> community, GuidedWorkspace& workspace) {
    for (const int x : community) {
        // The mark has to come before the label is overwritten, since it names the community that
        // loses x.
        markAffected(workspace, labels[x]);
        labels[x] = k;
    }
    relinkAffected(network, labels, k, offsets, members, genes, workspace);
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
    const int ka = decodeLabels(a, workspace.labels, workspace.path);
    groupMembers(workspace.labels, ka, workspace.memberOffsets, workspace.members);
    const int kb = decodeLabels(b, workspace.otherLabels, workspace.path);
    groupMembers(workspace.otherLabels, kb, workspace.otherOffsets, workspace.otherMembers);

    // Both communities are read from the group lists, which the imports
    // leave alone.
    const int la = workspace.labels[v];
    const int lb = workspace.otherLabels[v];
    const std::span<const int> fromFirst(
        workspace.members.data() + workspace.memberOffsets[la],
        static_cast<std::size_t>(workspace.memberOffsets[la + 1] - workspace.memberOffsets[la]));
    const std::span<const int> fromSecond(
        workspace.otherMembers.data() + workspace.otherOffsets[lb],
        static_cast<std::size_t>(workspace.otherOffsets[lb + 1] - workspace.otherOffsets[lb]));
    // With first {0, 1}, {2, 3}, second {0}, {1, 2, 3} and v = 1, first becomes {0}, {1, 2, 3} and
    // second becomes {0, 1}, {2, 3}, before any split into connected parts.
    importCommunity(network, a, workspace.labels, ka, workspace.memberOffsets, workspace.members,
                    fromSecond, workspace);
    importCommunity(network, b, workspace.otherLabels, kb, workspace.otherOffsets,
                    workspace.otherMembers, fromFirst, workspace);
}

}  // namespace commpare
