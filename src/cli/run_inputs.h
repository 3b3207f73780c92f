#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "search/evolution_run.h"

namespace commpare {

// Thrown when the run must stop after printing one of the tool's own fatal
// messages on the console ("Warning: Can not open file1!\n", ...). The process
// then exits with status 1.
struct FatalStop {
    std::string consoleMessage;
    // What standard error adds: which file, and why.
    std::string detail;
};

// The search's settings from the thirteen arguments, the options (threads
// already resolved) and the seed. Exit type, network count and the file
// names are not the search's business; the report echoes them.
SearchSettings searchSettingsFor(const RunParameters& parameters, const RunOptions& options,
                                 std::uint32_t seed);

// Loads what a command-line run starts from: reads the network file and
// prints its listing on `console` (unless quiet), reads the reference file,
// and for measure type 0 the ground-truth file (its warnings added to
// `warnings`).
// Throws InputError for a bad network file and FatalStop when the reference
// file cannot be opened for reading and update.
RunInputs loadRunInputs(const RunParameters& parameters, const RunOptions& options,
                        std::uint32_t seed, std::FILE* console, std::vector<std::string>& warnings);

}  // namespace commpare
