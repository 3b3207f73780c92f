#pragma once

#include <string>

namespace commpare {

class EvolutionRun;

// The JSON name beside the results file: ".txt" replaced by ".json".
std::string jsonFileName(const std::string& resultFileName);

// Writes every figure of a finished run as JSON: the version, the seed, the
// arguments, the network's size, the statistics, every archive member with its
// raw and rescaled values, Q, community count and (when the run's measure
// computes one) NMI, the selection and the reported solution with its
// membership. Not-a-number and infinite values are written as null. The file
// appears whole or not at all. Returns false when it cannot be written.
bool writeRunSummary(const std::string& fileName, EvolutionRun& run);

}  // namespace commpare
