#pragma once

#include <cstdint>
#include <optional>

#include "objectives/objective_id.h"
#include "search/run_options.h"
#include "search/run_parameters.h"

namespace commpare {

// Everything the search reads besides its data: sizes, rates, the two
// objective ids, what to select and measure at the end, which operators,
// threads and seed. The command line maps its arguments onto it; the Python
// binding fills it directly.
struct SearchSettings {
    // Capacity of the archive; a negative size is no limit.
    int archiveSize = 0;
    int populationSize = 0;
    // At least one generation always runs.
    int generationCount = 0;
    // When above 0, the run also stops once this many generations in a row
    // have added no point beyond the front (FrontSnapshot); generationCount
    // stays the cap. 0: every generation runs.
    int convergeAfter = 0;
    double crossoverRate = 0.0;
    double mutationRate = 0.0;
    ObjectiveId firstObjective = 0;
    ObjectiveId secondObjective = 0;
    // Nothing: a selection outside the list, which selects nothing.
    std::optional<SelectionType> selection;
    // Nothing: a measure outside the list, which computes no NMI.
    std::optional<MeasureType> measure;
    SearchKind search = SearchKind::Design;
    // Worker threads for scoring; 0 means the machine's hardware threads.
    int threads = 0;
    std::uint32_t seed = 0;
};

}  // namespace commpare
