#pragma once

#include <span>
#include <vector>

#include "model/individual.h"
#include "model/network.h"
#include "search/random.h"

namespace commpare {

// Scratch memory of the merge and split operators, reused from one candidate
// to the next; per-node vectors are sized by the node count on first use.
struct ScaleWorkspace {
    std::vector<int> members;        // the community being changed, breadth first
    std::vector<int> localIndex;     // its nodes' places in members, -1 elsewhere
    std::vector<double> linkWeight;  // weight to each neighbouring label
    std::vector<int> neighbourLabels;
    std::vector<int> localLabels;
    std::vector<int> localGenes;
};

// The operators below take a network that lists every link both ways (as
// mutualLinks gives) and genes whose communities are their connected groups,
// with `labels` the individual's communities (as decodeLabels gives them).
// Both draw a node p and change only p's community A, at the cost of the
// degrees of A's members.

// Merge: A joins the neighbouring community to which its links weigh most
// (ties drawn in order of first link), through the first link found to it:
// A's genes become a breadth-first tree rooted at that link's end in A, which
// links to the other end. Nothing changes when A has no link out. Returns
// whether it merged.
bool mergeCommunity(Individual& individual, std::span<const int> labels, const Network& network,
                    RandomSource& random, ScaleWorkspace& workspace);

// Split: A is cut in two. Two sides grow breadth first inside A, one from p
// and one from the member of A that a breadth-first walk from p reaches
// last; then three passes of label propagation between the sides, in that
// walk's order, move a member to the other side when that raises the
// modularity of the cut within A taken as a network of its own. Each side's
// connected parts get breadth-first trees of their own. Nothing changes when
// a side ends empty. Returns whether it split.
bool splitCommunity(Individual& individual, std::span<const int> labels, const Network& network,
                    RandomSource& random, ScaleWorkspace& workspace);

}  // namespace commpare
