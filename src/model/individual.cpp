#include "model/individual.h"

namespace commpare {

Partition FlatPartition::toPartition() const {
    Partition partition(static_cast<std::size_t>(communityCount()));
    for (int c = 0; c < communityCount(); ++c) {
        const auto span = community(c);
        partition[c].members.assign(span.begin(), span.end());
    }
    return partition;
}

int Individual::decodeInto(FlatPartition& out) {
    const int n = geneCount();
    labels_.assign(static_cast<std::size_t>(n), -1);
    out.joinOrder.clear();
    out.joinOrder.reserve(static_cast<std::size_t>(n));
    int c = 0;
    for (int i = 0; i < n; ++i) {
        if (labels_[i] != -1) {
            continue;
        }
        out.path.clear();
        int v = i;
        while (labels_[v] == -1) {
            labels_[v] = c;
            out.path.push_back(v);
            const int next = genes_[v];
            // A gene outside the node range links the node to itself, so the
            // walk never leaves the genome.
            v = (next >= 0 && next < n) ? next : v;
        }
        if (labels_[v] == c) {
            out.joinOrder.insert(out.joinOrder.end(), out.path.begin(), out.path.end());
            ++c;
        } else {
            const int t = labels_[v];
            for (auto it = out.path.rbegin(); it != out.path.rend(); ++it) {
                labels_[*it] = t;
                out.joinOrder.push_back(*it);
            }
        }
    }

    // A stable counting sort of the join order by community keeps every
    // community's members in the order they joined it.
    out.offsets.assign(static_cast<std::size_t>(c) + 1, 0);
    for (int v = 0; v < n; ++v) {
        ++out.offsets[labels_[v] + 1];
    }
    for (int k = 0; k < c; ++k) {
        out.offsets[k + 1] += out.offsets[k];
    }
    out.members.resize(static_cast<std::size_t>(n));
    out.path.assign(out.offsets.begin(), out.offsets.end() - 1);  // next free slot per community
    for (int v : out.joinOrder) {
        out.members[out.path[labels_[v]]++] = v;
    }
    return c;
}

Partition Individual::decode() {
    FlatPartition flat;
    decodeInto(flat);
    return flat.toPartition();
}

int Individual::countCommunities() {
    FlatPartition flat;
    return decodeInto(flat);
}

}  // namespace commpare
