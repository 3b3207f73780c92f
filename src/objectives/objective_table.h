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
};

// Every row, in ascending order of id.
std::span<const ObjectiveEntry> objectiveEntries();

// The row of an id, or nullptr for an id outside the table.
const ObjectiveEntry* findObjective(ObjectiveId id);

// "id<TAB>name<TAB>what it measures<TAB>better" per objective, with a header:
// what `commpare --objectives` prints.
std::string objectiveTable();

}  // namespace commpare
