#pragma once

#include <span>
#include <vector>

#include "model/network.h"
#include "objectives/objective_id.h"

namespace commpare {

// What one community contributes to an objective that is a sum over
// communities, from the community's totals alone: its node count s, the
// weight of its members' adjacency entries vol, and the part of vol that
// stays inside in (both directions counted). For conductance, edge
// expansion, cut ratio, normalised cut, internal density and the modularity
// objectives this is the objective's own term; for the others (the
// out-degree fractions, the community score, the description length) it
// is a stand-in of the same spirit read from the same totals: cut / vol for
// an out-degree fraction, -(in / s^2)^2 * in / 2 for the community score
// (the score of a community whose members all have the mean inside
// degree), and the modularity term for the description length. A ladder
// only proposes candidates; the objectives themselves score them.
struct CommunityTotals {
    double size = 0;
    double volume = 0;
    double inside = 0;
};

// The network's constants the terms read: the node count n and T, the
// weight of all adjacency entries.
struct LadderScale {
    double nodes = 0;
    double total = 0;
};

double communityTerm(ObjectiveId id, const CommunityTotals& c, const LadderScale& scale);

// Whether the objective scores a community by how densely its members link
// to one another (the community score, internal density): its best
// partitions are dense cores among single nodes.
inline bool rewardsDenseCores(ObjectiveId id) {
    return id == 10 || id == 11;
}

// How ladders are recorded.
struct LadderSettings {
    // Every partition of at most this many communities is kept; above it a
    // partition is kept when its count is at most the last kept count
    // divided by levelRatio.
    int everyLevelUpTo = 120;
    double levelRatio = 1.08;
};

// An agglomerative ladder: from `labels` (0 .. k - 1, each community
// connected), the two linked communities whose joining lowers
// weight * F_first / span_first + (1 - weight) * F_second / span_second the
// most (or raises it the least) are joined, again and again, down to one
// community per connected component, where F is the sum of communityTerm
// over the communities and span is |F(start) - F(one community)| (1 when
// that is 0). Partitions are recorded by `settings`, the start left out,
// each labelled 0 .. k - 1 in order of first node, coarsest last. Ties go to
// the pair found first. Joining keeps communities connected.
// O(joins * (links of the pair) * log(pairs)), with at most k - 1 joins.
void mergeLadder(const Network& links, std::span<const int> labels, ObjectiveId first,
                 ObjectiveId second, double weight, const LadderSettings& settings,
                 std::vector<std::vector<int>>& out);

// Partitions that cut weakly attached groups off the rest: the communities
// of `labels` other than the one of largest volume, in increasing order of
// cut / vol (ties by label), are taken off one by one, and after each the
// partition {taken communities, everything else together} is recorded, up
// to `count` of them. Everything else may fall apart into its connected
// parts once decoded. O(count * n + entries).
void cutOffLadder(const Network& links, std::span<const int> labels, int count,
                  std::vector<std::vector<int>>& out);

}  // namespace commpare
