#pragma once

#include <span>
#include <vector>

#include "community/communities.h"
#include "community/community_graph.h"
#include "community/random.h"
#include "community/visit_queue.h"
#include "model/network.h"

namespace commpare {

// Scratch memory of leidenPartition, reused from one run to the next.
// Every per-node vector is sized by the largest level seen.
struct LeidenWorkspace {
    Communities communities;  // the partition being improved
    std::vector<int> order;
    VisitQueueMemory queue;  // the nodes waiting for local moving's visit
    NeighbourTally<> tally;
    // The refined partition: each node's refined community, and per refined
    // community its weight, the weight of its links to the rest of its
    // community, and whether a node has joined it.
    std::vector<int> refined;
    std::vector<double> refinedWeight;
    std::vector<double> refinedOutside;
    std::vector<unsigned char> refinedJoined;
    // Aggregation: the next level's node of each refined community and the
    // members of each (graph), and of each community its next-level
    // community.
    CommunityGraphScratch graph;
    std::vector<int> nextCommunity;
    std::vector<int> levelCommunity;
    std::vector<int> levelOf;   // the current level's node of each network node
    std::vector<int> previous;  // labels before the latest iteration
    CommunityGraph levels[2];
};

// The Leiden optimiser: a partition of the network of high modularity at
// resolution γ,
//   Q_γ = I - γ S,  I = w_in / 2m,  S = Σ_c (K_c / 2m)²,
// w_in the weight of the entries whose ends share a community, K_c the summed
// strength of c and 2m the total strength, by the scheme of V. A. Traag,
// L. Waltman and N. J. van Eck, "From Louvain to Leiden: guaranteeing
// well-connected communities", Sci. Rep. 9, 5233 (2019): fast local moving,
// refinement inside each community, aggregation of the refined communities,
// and local moving again on the aggregate, until each community is one node.
// Then the whole scheme runs again from its result, up to maxIterations
// times in all, until an iteration changes nothing.
//
// The variant: refinement is greedy. A node still alone, well connected to
// the rest of its community, joins the refined community of its community
// that gains most (when that gain is above 0), among those well connected to
// the rest of it. The published algorithm, libleidenalg and igraph instead
// draw the refined community among the merges that do not lower Q_γ, with
// probability growing as exp(gain / θ). Local moving visits the nodes from a
// queue in a drawn order and stays on ties; a node with only losing moves
// goes to an empty community.
//
// Guarantee: moves that gain nothing are not made, so every community is
// connected by links inside it; when an iteration changes nothing (it ends
// before maxIterations), no single node's move to another community or to
// an empty one raises Q_γ (up to rounding). Local moving stops after 64
// visits per node at the latest: moves could go round in a network that
// lists a link more often one way than the other, and there the guarantee
// lapses.
//
// Draws only from `random` (two permutations per level). Writes labels 0 ..
// k - 1 numbered in order of their first node and returns k. The network must
// list every link both ways with one weight (as mutualLinks gives); entries
// naming their own node count in the strengths and inside their community.
// Cost: O(iterations * levels * entries) time, the levels' aggregate networks
// (at most the network's entries each) and O(n) per-node memory in the
// workspace.
//
// With QualityModel::constantPotts it maximises the constant Potts model
// instead (Traag, Van Dooren and Nesterov, Phys. Rev. E 84, 016114, 2011),
//   H_γ = Σ_c (w_c - γ n_c (n_c - 1) / 2),
// w_c the weight of the links inside c (each once) and n_c its size: every
// node weighs 1 in place of its strength and γ is not divided by 2m, so a
// community holds together when its density is above γ. Its partitions at a
// ladder of γ are dense cores among single nodes.
enum class QualityModel { configuration, constantPotts };
int leidenPartition(const Network& network, double resolution, int maxIterations,
                    RandomSource& random, std::vector<int>& labels, LeidenWorkspace& workspace,
                    QualityModel model = QualityModel::configuration);

// Q_γ of a partition, summed as its definition reads: the weight of the
// entries inside communities over the entries in node order, the strengths
// per community in node order, then I - γ S. Labels are 0 or more. 0 for a
// network without entries.
double resolutionQuality(const Network& network, std::span<const int> labels, double resolution);

}  // namespace commpare
