#pragma once

#include <string>
#include <vector>

#include "request/run_request.h"

namespace commpare {

// One line each (without "commpare: warning: " and line end) for every
// argument that the run takes but that makes little sense: a number that is
// not wholly a number or lies outside its 32-bit range, a population of 0 or
// below, a rate outside 0..1, two equal ids, a selection or measure type
// outside its list, a network count other than 1 (an objective id outside the
// table is an error of resolve). Reads the request's argumentText (argv[0..13] of the
// thirteen-argument form), which must be there.
std::vector<std::string> argumentWarnings(const RunRequest& request);

// "both objectives are <id>: ...": why two equal ids make no front.
std::string sameObjectivesText(ObjectiveId id);

}  // namespace commpare
