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

// The end of a run, the one place where its final figures are computed: for
// every member of the rescaled archive its Q (1 - objective 8), decoded
// membership, community count and, when the run's measure computes one, NMI;
// then the selection the settings ask for; then, for the maximum-distance
// selection, the reported solution (the listed member of highest Q, the
// earlier on a tie) with its measures. `raw` holds each member's values from
// before the rescaling. Selection messages go to `console`. Fills
// result.front, result.selected and result.reported; leaves the rest alone.
// Each member is decoded once. The archive members' genes move into
// result.front: the members keep their values but no genes.
void computeFinalFigures(RunResult& result, std::vector<Individual>& archive,
                         const std::vector<std::pair<double, double>>& raw, const Network& network,
                         const std::vector<ReferencePoint>& references,
                         const Partition& groundTruth, const SearchSettings& settings,
                         MessageSink console);

}  // namespace commpare
