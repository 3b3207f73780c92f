#pragma once

namespace commpare {

// The number of an objective function as given on the command line: 1 to 11,
// 16 and 17 name functions; every other value names none.
using ObjectiveId = int;

}  // namespace commpare
