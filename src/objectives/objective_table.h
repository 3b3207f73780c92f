#pragma once

#include <string_view>

#include "objectives/objective_id.h"
#include "objectives/scores.h"

namespace commpare {

// One row of the objective table.
struct ObjectiveEntry {
    ObjectiveId id;
    std::string_view name;
    Score score;
    // The score reads degree shares or earlier pairs, which need each
    // community's row of neighbouring communities in ascending order.
    bool needsOrderedRows;
};

// The row of an id, or nullptr for an id outside the table.
const ObjectiveEntry* findObjective(ObjectiveId id);

}  // namespace commpare
