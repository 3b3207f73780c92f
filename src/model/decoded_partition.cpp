#include "model/decoded_partition.h"

#include <algorithm>
#include <cassert>

namespace commpare {

Partition DecodedPartition::toPartition() const {
    Partition partition(static_cast<std::size_t>(communityCount()));
    for (int c = 0; c < communityCount(); ++c) {
        const auto span = community(c);
        partition[c].members.assign(span.begin(), span.end());
    }
    return partition;
}

namespace {

// Each node's link, with no label yet. A gene outside the node range links
// the node to itself, so a walk never leaves the genome.
DecodedPartition::WalkNode* startWalks(std::span<const int> genes,
                                       std::vector<DecodedPartition::WalkNode>& walk) {
    const int n = static_cast<int>(genes.size());
    walk.resize(static_cast<std::size_t>(n));
    DecodedPartition::WalkNode* const node = walk.data();
    for (int v = 0; v < n; ++v) {
        const int next = genes[v];
        node[v] = {(next >= 0 && next < n) ? next : v, -1};
    }
    return node;
}

}  // namespace

// The walks run over one array of (link, label) pairs, so that each step
// costs one cache miss. Every node is recorded with its final community in the
// order it joined it, and community sizes are counted as walks end; the
// members are then placed by one pass over that record, which is read in
// order, touching the labels no more.
int decodeGenes(std::span<const int> genes, DecodedPartition& out) {
    const int n = static_cast<int>(genes.size());
    DecodedPartition::WalkNode* const node = startWalks(genes, out.walkNodes);
    out.joinOrder.resize(static_cast<std::size_t>(n));
    DecodedPartition::Joined* const joined = out.joinOrder.data();
    // offsets[c + 1] counts the members of community c until the walks end.
    out.offsets.assign(1, 0);
    int c = 0;
    int joinedCount = 0;
    for (int i = 0; i < n; ++i) {
        if (node[i].label != -1) {
            continue;
        }
        const int start = joinedCount;
        int v = i;
        while (node[v].label == -1) {
            node[v].label = c;
            joined[joinedCount++] = {v, c};
            v = node[v].next;
        }
        const int length = joinedCount - start;
        if (node[v].label == c) {
            // The walk closed a cycle of its own: a new community, in walk
            // order.
            out.offsets.push_back(length);
            ++c;
        } else {
            // The walk ran into community t, which takes its nodes last one
            // first.
            const int t = node[v].label;
            std::reverse(joined + start, joined + joinedCount);
            for (int j = start; j < joinedCount; ++j) {
                joined[j].community = t;
                node[joined[j].node].label = t;
            }
            out.offsets[t + 1] += length;
        }
    }

    out.labels.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        out.labels[v] = node[v].label;
    }
    for (int k = 0; k < c; ++k) {
        out.offsets[k + 1] += out.offsets[k];
    }
    // Stable placement by community: offsets[k] serves as community k's next
    // free slot and so ends at the start of community k + 1; shifting the
    // array by one restores the starts.
    out.members.resize(static_cast<std::size_t>(n));
    int* const slot = out.offsets.data();
    int* const members = out.members.data();
    for (int j = 0; j < n; ++j) {
        members[slot[joined[j].community]++] = joined[j].node;
    }
    for (int k = c; k > 0; --k) {
        slot[k] = slot[k - 1];
    }
    slot[0] = 0;
    return c;
}

int decodeLabels(std::span<const int> genes, std::vector<DecodedPartition::WalkNode>& walk,
                 std::vector<int>& labels) {
    const int n = static_cast<int>(genes.size());
    DecodedPartition::WalkNode* const node = startWalks(genes, walk);
    int c = 0;
    for (int i = 0; i < n; ++i) {
        if (node[i].label != -1) {
            continue;
        }
        int v = i;
        while (node[v].label == -1) {
            node[v].label = c;
            v = node[v].next;
        }
        if (node[v].label == c) {
            ++c;
            continue;
        }
        // Every node labelled c lies on this walk's path, which ends at v.
        const int t = node[v].label;
        for (int u = i; node[u].label == c; u = node[u].next) {
            node[u].label = t;
        }
    }
    labels.resize(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        labels[v] = node[v].label;
    }
    return c;
}

DecodedPartition decodeGenes(std::span<const int> genes) {
    DecodedPartition out;
    decodeGenes(genes, out);
    return out;
}

int numberByFirstNode(std::span<int> labels, std::vector<int>& map) {
    std::fill(map.begin(), map.end(), -1);
    int k = 0;
    for (int& label : labels) {
        if (map.size() <= static_cast<std::size_t>(label)) {
            map.resize(static_cast<std::size_t>(label) + 1, -1);
        }
        if (map[label] < 0) {
            map[label] = k++;
        }
        label = map[label];
    }
    return k;
}

void DecodedPartition::assignLabels(std::span<const int> labelling) {
    assert(std::all_of(labelling.begin(), labelling.end(), [](int label) { return label >= 0; }));
    const int n = static_cast<int>(labelling.size());
    // Renumbered in order of first appearance, which is the order of each
    // community's smallest node.
    labels.assign(labelling.begin(), labelling.end());
    std::vector<int> renamed;
    const int k = numberByFirstNode(labels, renamed);
    offsets.assign(static_cast<std::size_t>(k) + 1, 0);
    for (int v = 0; v < n; ++v) {
        ++offsets[labels[v] + 1];
    }
    for (int c = 0; c < k; ++c) {
        offsets[c + 1] += offsets[c];
    }
    members.resize(static_cast<std::size_t>(n));
    std::vector<int> next(offsets.begin(), offsets.end() - 1);
    for (int v = 0; v < n; ++v) {
        members[next[labels[v]]++] = v;
    }
}

std::uint64_t partitionKey(const DecodedPartition& partition) {
    // Each label is mixed into the running key (a multiply-xorshift step), so
    // that the key depends on every label and its place.
    std::uint64_t key = 0x9E3779B97F4A7C15ull ^ partition.labels.size();
    for (const int label : partition.labels) {
        key = (key ^ static_cast<std::uint32_t>(label)) * 0xBF58476D1CE4E5B9ull;
        key ^= key >> 31;
    }
    return key;
}

}  // namespace commpare
