#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/network.h"
#include "model/reference_file.h"
#include "search/run_result.h"
#include "search/search_settings.h"

namespace commpare {

// A message when the settings would make the search loop forever: an
// archive that can hold nothing while parents must be drawn from it, or a
// crossover branch that needs two distinct offspring from a population of one.
std::optional<std::string> endlessLoopReason(const SearchSettings& settings);

// Warnings about the loaded inputs that do not stop the run: the fixed
// layouts of measure types 2, 3 and 4 on a network that does not have 128
// nodes, and a maximum-distance selection against a reference file without
// records. Each is one line without "commpare: warning: " and line end.
std::vector<std::string> inputWarnings(const RunParameters& p, const Network& network,
                                       const std::vector<ReferencePoint>& references);

// A warning when every archive member ended with the same pair of objective
// values: the two objectives did not conflict on this network.
std::vector<std::string> resultWarnings(const RunResult& result);

// The shortest decimal text that reads back as `value` ("%.17g" at most).
std::string shortestText(double value);

}  // namespace commpare
