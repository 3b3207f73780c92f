#pragma once

#include <span>
#include <utility>
#include <vector>

#include "community/neighbour_tally.h"
#include "community/random.h"
#include "model/individual.h"
#include "model/network.h"

namespace commpare {

// Scratch memory of the guided operators, owned by the run and reused from one
// candidate to the next. Every vector is sized by the node count on first use.
struct GuidedWorkspace {
    // Communities of the candidate being changed: label per node (compact,
    // 0 .. k - 1 as decodeGenes numbers them); for a crossover also those of the
    // second parent, the two exchanged communities and their donors' genes.
    std::vector<int> labels;
    std::vector<int> otherLabels;
    std::vector<int> members;
    std::vector<int> otherMembers;
    std::vector<int> donorGenes;
    std::vector<int> otherDonorGenes;
    std::vector<int> path;  // a walk along the genes' links
    // The latest decoding of a candidate's genes.
    DecodedPartition decoded;
    // Spanning-tree building: the breadth-first queue.
    std::vector<int> queue;
    // Labels whose trees must be repaired (a mark per label), their nodes and
    // the verdict on each node's links.
    std::vector<unsigned> affected;
    std::vector<int> affectedLabels;
    std::vector<int> relink;
    std::vector<unsigned char> state;
    // The tally of one node's neighbour labels.
    NeighbourTally<> tally;
    std::vector<std::pair<int, int>> geneMoves;
};

// Genes for a partition given as a label (0 or more) per node: every node
// links to its parent in a breadth-first spanning tree of its community's
// induced subgraph, rooted at the community's smallest node, which links to
// itself.
// Decoding the genes gives back the partition when every community is
// connected; a community that is not splits into its connected parts. Every
// gene is a neighbour of its node or the node itself. O(n + entries).
void encodePartition(const Network& network, std::span<const int> labels, std::vector<int>& genes,
                     GuidedWorkspace& workspace);

// The links listed both ways (u lists w and w lists u), each list in its
// original order, with their weights in a weighted network; entries naming a
// node outside the network are dropped. The
// guided operators build their trees over these links, so that every gene
// they write is a neighbour of its node even in a network file that lists
// some link one way only. O(entries log degree).
Network mutualLinks(const Network& network);

// The operators below take a network whose links are listed both ways (such
// as mutualLinks gives) and keep every gene a neighbour of its node or the
// node itself. They decode a candidate's genes into the workspace to read its
// communities.

// Community-aware mutation, count times: draws a position p and a unit u.
// When u < randomRate, node p links to a random neighbour (the plain
// neighbour mutation on a tree encoding: p's subtree, or its whole community
// when p is the root, joins that neighbour's community). Otherwise node p
// moves to the community that most of its neighbours belong to (that holds
// most of its weight, in a weighted network), ties drawn at random; when that is where it already
// is, further positions are drawn, up to `attempts` in all, until one moves. A moved node links to
// its first neighbour in its new community; when other nodes linked to it, the community it leaves
// is repaired: nodes cut off from it link again to what remains, or form communities of their own
// when they cannot reach it. The random links are applied after all moves. Before them, the genes
// decode to the connected parts of the moved communities. O(n + degrees of the moved and the cut
// nodes). `knownLabels`, when not empty, are the individual's communities
// as decodeLabels gives them, read instead of decoding its genes again.
void communityMutation(Individual& individual, const Network& network, int count, double randomRate,
                       int attempts, RandomSource& random, GuidedWorkspace& workspace,
                       std::span<const int> knownLabels = {});

// Community-preserving crossover: draws a node v; first receives second's
// community of v whole, and second receives first's community of v whole
// (both taken from the parents as they were, with the donor's genes). When
// either community lists more than largeCommunityEntries link entries, both
// parents stay as they were. The
// communities that lose nodes keep their remaining members, repaired as in
// the mutation, so that each child decodes to the connected parts of its
// communities. O(n + degrees of the cut nodes).
void communityCrossover(Individual& first, Individual& second, const Network& network,
                        RandomSource& random, GuidedWorkspace& workspace);

}  // namespace commpare
