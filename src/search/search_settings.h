#pragma once

#include <cstdint>
#include <optional>

#include "measures/nmi.h"
#include "objectives/objective_id.h"

namespace commpare {

// How candidates are made: the published operators, or the opt-in guided ones.
enum class SearchKind { Design, Guided };

const char* searchName(SearchKind kind);

// How the final solutions are picked from the rescaled archive.
enum class SelectionType {
    Archive = 0,        // nothing is selected; the results file lists the archive
    MaxModularity = 1,  // the members of highest Q
    MaxDistance = 2,    // the members farthest from the reference points; full report
};

// The named value of a selection type, or nothing for a value outside the
// list (a selection type outside 0..2 selects nothing).
std::optional<SelectionType> selectionTypeOf(int value);

// Rules that choose one answer without a ground truth (see answer_rules.h).
enum class AnswerRule {
    Stable,  // the widest-ranging stable member of the resolution profile
    Knee,    // the front member farthest beyond the line through the front's two ends
};

// Everything the search reads besides its data: sizes, rates, the two
// objective ids, what to select and measure at the end, which operators,
// threads and seed. The request layer resolves it from what was asked.
struct SearchSettings {
    // Capacity of the archive; a negative size is no limit.
    int archiveSize = 0;
    int populationSize = 0;
    // At least one generation always runs.
    int generationCount = 0;
    // When above 0, the run also stops once this many generations in a row
    // have not moved the front's convex hull (FrontSnapshot); generationCount
    // stays the cap. 0: every generation runs.
    int convergeAfter = 0;
    double crossoverRate = 0.0;
    double mutationRate = 0.0;
    ObjectiveId firstObjective = 0;
    ObjectiveId secondObjective = 0;
    // Nothing: a selection outside the list, which selects nothing.
    std::optional<SelectionType> selection;
    // A rule that chooses one answer in place of the selection type.
    std::optional<AnswerRule> rule;
    // Nothing: a measure outside the list, which computes no NMI.
    std::optional<MeasureType> measure;
    SearchKind search = SearchKind::Design;
    // Worker threads for scoring; 0 means the machine's hardware threads.
    int threads = 0;
    std::uint32_t seed = 0;
    // The guided search keeps a chosen archive member's labels beside it
    // while all kept labels stay within this many entries (32 MB): at a
    // million nodes eight members keep theirs, up to 80,000 nodes every
    // member. Beyond it a member is decoded at each choice; nothing else
    // changes.
    long long keptLabelEntries = 8'000'000;
};

}  // namespace commpare
