#pragma once

#include <span>
#include <vector>

#include "driver/random.h"
#include "model/individual.h"
#include "model/network.h"

namespace commpare {

// Scratch memory of the guided operators, owned by the run and reused from one
// candidate to the next. Every vector is sized by the node count on first use.
struct GuidedWorkspace {
    // Communities of the candidate being changed: label per node (compact,
    // 0 .. k - 1 after decodeLabels) and members grouped by label.
    std::vector<int> labels;
    std::vector<int> otherLabels;  // the second parent of a crossover
    std::vector<int> memberOffsets;
    std::vector<int> members;
    std::vector<int> otherOffsets;
    std::vector<int> otherMembers;
    std::vector<int> path;  // a decoding walk
    // Spanning-tree building: visit stamps (equal to epoch when visited in
    // the current call) and the breadth-first queue.
    std::vector<unsigned> visited;
    unsigned epoch = 0;
    std::vector<int> queue;
    // Labels whose membership changed (a stamp per label) and the nodes that
    // must be linked again.
    std::vector<unsigned> affected;
    std::vector<int> affectedLabels;
    std::vector<int> relink;
    // Tallies of neighbour labels for one node.
    std::vector<int> tally;
    std::vector<int> touched;
    std::vector<std::pair<int, int>> geneMoves;
};

// Labels the connected groups of the genes' links with 0 .. k - 1 in order of
// their smallest node (the numbering of Individual::decode) and returns k. A
// gene outside 0 .. n - 1 links its node to itself. O(n).
int decodeLabels(std::span<const int> genes, std::vector<int>& labels, std::vector<int>& path);

// Genes for a partition given as a label per node: every node links to its
// parent in a breadth-first spanning tree of its community's induced
// subgraph, rooted at the community's smallest node, which links to itself.
// Decoding the genes gives back the partition when every community is
// connected; a community that is not splits into its connected parts. Every
// gene is a neighbour of its node or the node itself. O(n + entries).
void encodePartition(const Network& network, std::span<const int> labels, std::vector<int>& genes,
                     GuidedWorkspace& workspace);

// Community-aware mutation, count times: draws a position p and a unit u.
// When u < randomRate, node p links to a random neighbour (the plain
// neighbour mutation on the tree encoding: p's subtree, or its whole
// community when p is the root, joins that neighbour's community). Otherwise
// node p moves to the community that most of its neighbours belong to, ties
// drawn at random (it may stay where it is). Community moves come first and
// only the communities they change get new spanning trees; the random links
// are applied after them. Every gene stays a neighbour of its node or the node
// itself. O(n + entries of the changed communities).
void communityMutation(Individual& individual, const Network& network, int count, double randomRate,
                       RandomSource& random, GuidedWorkspace& workspace);

// Community-preserving crossover: draws a node v; first receives second's
// community of v whole, and second receives first's community of v whole
// (both taken from the parents as they were). The communities that lose
// nodes keep their remaining members, split into connected parts where
// needed. Only changed communities get new spanning trees. O(n + entries of
// the changed communities).
void communityCrossover(Individual& first, Individual& second, const Network& network,
                        RandomSource& random, GuidedWorkspace& workspace);

}  // namespace commpare
