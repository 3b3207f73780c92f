#pragma once

#include <vector>

#include "model/network.h"
#include "search/random.h"

namespace commpare {

// A draw in [0, bound) for bound >= 1: one 15-bit draw reduced modulo bound
// when bound <= 32768, otherwise two draws joined into 30 bits, so that every
// node of a large network can be reached. Near uniform for bounds far below
// the draw range.
int drawBelow(RandomSource& random, int bound);

// The best of a stream of scored labels, ties drawn evenly: the k-th label
// tying the best so far replaces the chosen one with probability 1 / k (one
// drawBelow(k)). The label a node holds starts as the choice and wins every
// tie it takes part in, until a label scores above it; with no such label
// the first offer that reaches the starting score takes over. Label
// propagation and the guided operators choose this way.
template <typename Score>
class TieDraw {
  public:
    // Starts from a held label that wins its ties.
    static TieDraw holding(int label, Score score) { return TieDraw(label, score, 1, true); }
    // Starts from no label (`none`) at `floor`: an offer must reach it.
    static TieDraw from(int none, Score floor) { return TieDraw(none, floor, 0, false); }

    void offer(int label, Score score, RandomSource& random) {
        if (score > best_) {
            best_ = score;
            chosen_ = label;
            ties_ = 1;
            holding_ = false;
        } else if (score == best_ && !holding_) {
            ++ties_;
            if (drawBelow(random, ties_) == 0) {
                chosen_ = label;
            }
        }
    }
    int chosen() const { return chosen_; }
    Score best() const { return best_; }

  private:
    TieDraw(int label, Score score, int ties, bool holding)
        : chosen_(label), best_(score), ties_(ties), holding_(holding) {}

    int chosen_;
    Score best_;
    int ties_;
    bool holding_;
};

// Fills order with 0 .. n - 1 in an order drawn by Fisher-Yates from the top
// position down, one drawBelow(i + 1) per position i >= 1.
void drawPermutation(int n, RandomSource& random, std::vector<int>& order);

// Per label: the adjacency entries a visited node has in it, and its summed
// degree (at most the number of entries, an int). Side by side, so that a
// visit reads both from one place.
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
    std::vector<int> touched;  // labels whose tally is non-zero, room for any degree
    std::vector<EntryTally> entryTallies;
    std::vector<WeightTally> weightTallies;
    std::vector<int> queue;              // nodes waiting for a visit, a ring
    std::vector<unsigned char> waiting;  // whether a node is in the queue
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
