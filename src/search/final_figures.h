#pragma once

#include <cstdio>
#include <utility>
#include <vector>

#include "model/individual.h"
#include "model/message_sink.h"
#include "model/network.h"
#include "model/reference_file.h"
#include "search/run_result.h"
#include "search/search_settings.h"

namespace commpare {

class ParallelEvaluator;

// Marks each member's duplicateOf (the earliest member with an equal
// membership) and dominated flag. Among distinct partitions a member is
// dominated when another is no worse in both raw values and better in one,
// or equal in both and earlier in archive order, so that of two partitions
// with the same values the earlier alone stays undominated. A member with a
// not-a-number value neither dominates nor is dominated. The Pareto front is
// the members neither dominated nor duplicates. O(m log m + m n) for m
// members of n nodes.
void markFront(std::vector<FrontMember>& members);

// The end of a run, the one place where its final figures are computed: for
// every member of the rescaled archive its Q (1 - objective 8), decoded
// membership, community count and, when the run's measure computes one, NMI;
// then the selection the settings ask for; then, for the maximum-distance
// selection, the reported solution (the listed member of highest Q, the
// earlier on a tie) with its measures. `raw` holds each member's values from
// before the rescaling. Selection messages go to `console`. Fills
// result.front (marked by markFront), result.selected, result.reported and,
// for objectives 16 and 17, result.profile. An answer rule in the settings
// takes the place of the selection: its member is selected and reported, with
// its distance from the reference points, and a fallback's note goes to
// result.selectionNote;
// leaves the rest alone. Each member is decoded once. The archive members'
// genes move into result.front: the members keep their values but no genes.
// Given `threads`, the members are decoded and measured on its threads; the
// figures and the messages, printed in member order, are the same.
void computeFinalFigures(RunResult& result, std::vector<Individual>& archive,
                         const std::vector<std::pair<double, double>>& raw, const Network& network,
                         const std::vector<ReferencePoint>& references,
                         const Partition& groundTruth, const SearchSettings& settings,
                         MessageSink console, ParallelEvaluator* threads = nullptr);

}  // namespace commpare
