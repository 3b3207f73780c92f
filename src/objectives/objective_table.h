#pragma once

#include <span>
#include <string>
#include <string_view>

#include "objectives/objective_id.h"
#include "objectives/scores.h"

namespace commpare {

// One row of the objective table.
struct ObjectiveEntry {
    ObjectiveId id;
    std::string_view name;
    // What the value measures; smaller is always better.
    std::string_view measures;
    Score score;
    // What the score reads of the link matrix beyond the plain counts.
    RowNeeds rowNeeds;
    // Whether the score prints messages of its own on a network with
    // self-loops or repeated entries (a community can then hold more inside
    // links than node pairs).
    bool speaksOnRepeats = false;
};

// Every row, in ascending order of id.
std::span<const ObjectiveEntry> objectiveEntries();

// The row of an id, or nullptr for an id outside the table.
const ObjectiveEntry* findObjective(ObjectiveId id);

// The ids of the table as a reader meets them: "1 to 11, 16 and 17", or with
// `compact` "1-11, 16, 17". Runs of three or more ids are ranges.
std::string objectiveIdList(bool compact = false);

// "id<TAB>name<TAB>what it measures<TAB>better" per objective, with a header:
// what `commpare --objectives` prints.
std::string objectiveTable();

}  // namespace commpare
