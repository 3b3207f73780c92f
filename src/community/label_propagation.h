#pragma once

#include <vector>

#include "community/neighbour_tally.h"
#include "community/random.h"
#include "community/visit_queue.h"
#include "model/network.h"

namespace commpare {

// The cell of a label in propagation's tally: the adjacency entries a
// visited node has in it, and its summed degree (at most the number of
// entries, an int). Side by side, so that a visit reads both from one place.
struct EntryTally {
    int tally;
    int total;
};
// A weighted network's: weights and summed strength.
struct WeightTally {
    double tally;
    double total;
};

// Scratch memory of label propagation, reused from one run to the next.
struct LabelPropagationWorkspace {
    std::vector<int> order;
    NeighbourTally<EntryTally> entryTallies;
    NeighbourTally<WeightTally> weightTallies;
    VisitQueueMemory queue;
};

// Label propagation from singletons (labels[v] = v). A node takes the label
// that scores best among its neighbours' labels and its own, where label L
// scores
//   w(v, L) - resolution * k_v * (K_L - [v in L] k_v) / (2m),
// w(v, L) the number of v's adjacency entries labelled L, k_v the degree of
// v, K_L the summed degree of L and 2m the number of adjacency entries. With
// resolution 0 this is plain majority propagation (which tends to merge
// everything on well-mixed graphs); a positive resolution is the modularity
// gain of the move scaled by resolution, and keeps apart groups joined by few
// links. A node keeps its label when that label is among the best; other ties
// are broken by a draw.
//
// Nodes wait in a queue, first all of them in an order drawn at the start;
// when a node moves, its neighbours outside its new label that are not
// waiting join the queue's end. With a positive resolution a node's scores
// also depend on the labels' summed degrees, which far-away moves change, so
// when the queue runs dry every node is checked once more in the drawn order
// and those that would move wait again. Stops when nothing waits and (with a
// resolution) a check finds every node stable, or once the nodes that a check
// found (at most n / 1000 of them, so never below 1,000 nodes) have been
// visited, or after maxSweeps * n visits and checks. Labels stay in
// 0 .. n - 1. O(visits * degree).
// In a weighted network w(v, L) is the weight of v's entries labelled L, k_v
// the strength of v, K_L the summed strength of L and 2m the total weight.
void labelPropagation(const Network& network, double resolution, int maxSweeps,
                      RandomSource& random, std::vector<int>& labels,
                      LabelPropagationWorkspace& workspace);

}  // namespace commpare
