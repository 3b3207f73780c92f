#pragma once

#include <span>
#include <vector>

#include "community/random.h"
#include "model/individual.h"
#include "model/network.h"

namespace commpare {

// Scratch memory of the merge and split operators, reused from one candidate
// to the next; per-node vectors are sized by the node count on first use.
struct ScaleWorkspace {
    std::vector<int> members;        // the community being changed, breadth first
    std::vector<int> localIndex;     // its nodes' places in members, -1 elsewhere
    std::vector<double> linkWeight;  // a split's weight inside A, by local index
    std::vector<int> localLabels;
    std::vector<int> localGenes;
};

// Link entries beyond which a community is too large to split or to move
// whole in a crossover: the larger of 4,096 and a sixteenth of the
// network's entries. Cutting or moving one of a few giant communities costs
// a good part of the network; the coarse partitions that hold them come
// from merges and the coarsened seeds.
long long largeCommunityEntries(const Network& network);

// The operators below take a network that lists every link both ways (as
// mutualLinks gives) and genes whose communities are their connected groups,
// with `labels` the individual's communities (as decodeLabels gives them).

// Merge: draws link entries (u, w) until one joins two communities, up to
// kMergeDraws draws, and merges those two through that link: u's community
// is re-rooted at u, whose gene becomes w. A pair of communities is drawn in
// proportion to the links between them (to their weight, in a weighted
// network: an entry drawn is taken with probability weight / heaviest
// weight). Nothing changes when no draw joins two communities. Costs a
// binary search per draw and the gene path from u to its community's cycle,
// whatever the communities' sizes. Returns whether it merged.
bool mergeCommunity(Individual& individual, std::span<const int> labels, const Network& network,
                    RandomSource& random, ScaleWorkspace& workspace);

// Split: draws a node p and cuts its community A in two, at the cost of the
// degrees of A's members; A is left whole when its members list more than
// largeCommunityEntries. Two sides grow breadth first inside A, one from p
// and one from the member of A that a breadth-first walk from p reaches
// last; then three passes of label propagation between the sides, in that
// walk's order, move a member to the other side when that raises the
// modularity of the cut within A taken as a network of its own. Each side's
// connected parts get breadth-first trees of their own. Nothing changes when
// a side ends empty. Returns whether it split.
bool splitCommunity(Individual& individual, std::span<const int> labels, const Network& network,
                    RandomSource& random, ScaleWorkspace& workspace);

}  // namespace commpare
