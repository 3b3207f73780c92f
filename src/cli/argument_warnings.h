#pragma once

#include <string>
#include <vector>

#include "model/network.h"
#include "model/reference_file.h"
#include "search/run_checks.h"
#include "search/run_result.h"

namespace commpare {

// One line each (without "commpare: warning: " and line end) for every
// argument that the run takes but that makes little sense: a number that is
// not wholly a number or lies outside its 32-bit range, a population of 0 or
// below, a rate outside 0..1,
// an objective id outside the table, two equal ids, a selection or measure
// type outside its list, a network count other than 1. `arguments` are
// argv[0..13] of the thirteen-argument form.
std::vector<std::string> argumentWarnings(const char* const* arguments, const RunParameters& p);

}  // namespace commpare
