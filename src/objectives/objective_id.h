#pragma once

namespace commpare {

// The number of an objective function as given on the command line: 1 to 11,
// 16 and 17 name functions; every other value names none.
using ObjectiveId = int;

// Objective 8 is 1 - Q: every final Q of a run is read through it.
inline constexpr ObjectiveId kModularityObjective = 8;

}  // namespace commpare
