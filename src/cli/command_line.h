#pragma once

#include <string>
#include <vector>

#include "objectives/objective_table.h"
#include "request/run_request.h"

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
    // The options, in the request's fields (--threads, --search, --quiet,
    // --weights, --truth, --strict); the thirteen values are filled by
    // requestOf.
    RunRequest options;
};

// Splits the arguments into options and positional ones. Options are the
// arguments that begin with "--", anywhere on the line, as "--name value" or
// "--name=value"; "--" alone ends them. An unknown option or a missing or bad
// value throws InputError with one line saying which.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The request of a Run command line: the thirteen arguments, the options and
// the environment.
RunRequest requestOf(const CommandLine& commandLine, RunEnvironment environment);

// The usage text of --help: arguments, options, environment, output files,
// exit statuses and a worked example, in 80 columns.
std::string usageText();
// The one-line synopsis shown after a wrong argument count.
std::string usageLine();
// "commpare <version>\n".
std::string versionText();

}  // namespace commpare
