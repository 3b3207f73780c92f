#pragma once

#include <string>
#include <string_view>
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

// "<subject> <value> lies outside 0 to 1; [<goesOn>; ]a rate is a probability
// from 0 to 1": a rate refused (Python's keyword) or warned about (the
// argument, with how the run goes on).
std::string rateOutsideText(std::string_view subject, double value, std::string_view goesOn = {});

// "both objectives are <id>: ...": why two equal ids make no front.
std::string sameObjectivesText(ObjectiveId id);

}  // namespace commpare
