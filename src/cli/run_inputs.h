#pragma once

#include <cstdint>
#include <cstdio>

#include "search/evolution_run.h"

namespace commpare {

// Loads what a command-line run starts from: reads the network file and
// prints its listing on `console` (unless quiet), reads the reference file,
// and for measure type 0 the ground-truth file (its warnings on stderr).
// Throws InputError for a bad network file and FatalStop when the reference
// file cannot be opened for reading and update.
RunInputs loadRunInputs(const RunParameters& parameters, const RunOptions& options,
                        std::uint32_t seed, std::FILE* console);

}  // namespace commpare
