#pragma once

#include <string>

#include "search/run_result.h"

namespace commpare {

// The JSON name beside the results file: ".txt" replaced by ".json".
std::string jsonFileName(const std::string& resultFileName);

// Every figure of a finished run as a JSON document: the version, the seed,
// the arguments, options and environment, the network's size, the statistics,
// every archive member with its raw and rescaled values, Q, community count,
// NMI (when the run's measure computes one) and, where the selection makes it
// the answer, its membership; the selection and the reported solution.
// Not-a-number and infinite values are null.
std::string runJson(const RunResult& result);

// Writes runJson(result) to `fileName`, whole or not at all. Returns false
// when it cannot be written.
bool writeRunJson(const std::string& fileName, const RunResult& result);

}  // namespace commpare
