#pragma once

#include <string>
#include <vector>

#include "objectives/objective_table.h"
#include "search/run_options.h"

namespace commpare {

// What the command line asks for.
enum class CommandAction {
    Run,            // thirteen positional arguments
    WrongCount,     // any other number of positional arguments
    Help,           // --help, or -h alone
    Version,        // --version
    ListObjectives  // --objectives
};

struct CommandLine {
    CommandAction action = CommandAction::Run;
    // argv[0] followed by the positional arguments, so that positional[k] is
    // argument k as the thirteen-argument form numbers them.
    std::vector<const char*> positional;
    RunOptions options;
    // Whether --threads was given; otherwise COMMPARE_THREADS may set it.
    bool threadsGiven = false;
    // --strict: every warning about the arguments and inputs stops the run as
    // an error, before the search and any results file. The warning about the
    // outcome (two objectives that did not conflict) stays a warning: it is a
    // finding about the pair, which a sweep over pairs keeps.
    bool strict = false;
};

// Splits the arguments into options and positional ones. Options are the
// arguments that begin with "--", anywhere on the line, as "--name value" or
// "--name=value"; "--" alone ends them. An unknown option or a missing or bad
// value throws InputError with one line saying which.
CommandLine parseCommandLine(int argc, const char* const* argv);

// Reads COMMPARE_THREADS into the options unless --threads was given; a value
// that is not a whole number from 1 to 1024 throws InputError. Resolves 0 to
// the machine's hardware threads. Returns the thread count the run uses.
int resolveThreads(CommandLine& commandLine, const char* threadsVariable);

// The usage text of --help: arguments, options, environment, output files,
// exit statuses and a worked example, in 80 columns.
std::string usageText();
// The one-line synopsis shown after a wrong argument count.
std::string usageLine();
// "commpare <version>\n".
std::string versionText();

}  // namespace commpare
