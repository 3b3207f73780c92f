// commpare: two-objective evolutionary community detection for comparing
// community-quality functions. Thirteen positional arguments; see
// `commpare --help`.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/network_listing.h"
#include "cli/progress.h"
#include "cli/results_failure.h"
#include "model/input_error.h"
#include "model/text_fields.h"
#include "objectives/objective_table.h"
#include "report/console_lines.h"
#include "report/result_files.h"
#include "request/arguments.h"
#include "request/load_inputs.h"
#include "request/run_checks.h"

namespace {

// Console text is buffered in large blocks: a network listing can run to
// millions of lines.
char consoleBuffer[1 << 16];

int fail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "commpare: %s\n", message.c_str());
    return 1;
}

void warn(const std::string& message) {
    std::fprintf(stderr, "commpare: warning: %s\n", message.c_str());
}

// The exit status of a run that a warning stopped under --strict.
constexpr int kStrictStop = 2;

// Prints `diagnostics` in order on standard error. A warning under --strict
// is printed as an error ("commpare: error (--strict): ..."); the first
// error stops the run: it is printed (with a pointer to --help when it is
// about an option's value) unless --strict has already stopped the run.
// Returns the exit status that stops the run, or 0 to go on.
int tell(const commpare::Diagnostics& diagnostics, bool strict) {
    using commpare::Severity;
    bool stopped = false;
    for (const commpare::Diagnostic& diagnostic : diagnostics) {
        switch (diagnostic.severity) {
            case Severity::Error:
                if (stopped) {
                    return kStrictStop;
                }
                return fail(diagnostic.usage ? diagnostic.text + " (see commpare --help)"
                                             : diagnostic.text);
            case Severity::Warning:
                if (strict) {
                    std::fflush(stdout);
                    std::fprintf(stderr, "commpare: error (--strict): %s\n",
                                 diagnostic.text.c_str());
                    stopped = true;
                } else {
                    warn(diagnostic.text);
                }
                break;
            case Severity::Finding:
                warn(diagnostic.text);
                break;
        }
    }
    return stopped ? kStrictStop : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace commpare;
    std::setvbuf(stdout, consoleBuffer, _IOFBF, sizeof consoleBuffer);
    // A file size limit then fails the write with its cause, instead of
    // killing the process between the results files.
    std::signal(SIGXFSZ, SIG_IGN);

    CommandLine commandLine;
    try {
        commandLine = parseCommandLine(argc, argv);
    } catch (const InputError& error) {
        return fail(error.what());
    }
    switch (commandLine.action) {
        case CommandAction::Help:
            std::fputs(usageText().c_str(), stdout);
            std::fflush(stdout);
            return 0;
        case CommandAction::Version:
            std::fputs(versionText().c_str(), stdout);
            std::fflush(stdout);
            return 0;
        case CommandAction::ListObjectives:
            std::fputs(objectiveTable().c_str(), stdout);
            std::fflush(stdout);
            return 0;
        case CommandAction::WrongCount:
            std::fputs("Error parameters!\n", stdout);
            std::fflush(stdout);
            std::fprintf(stderr, "%ssee commpare --help\n", usageLine().c_str());
            return 1;
        case CommandAction::Run:
            break;
    }

    const RunRequest request = requestOf(commandLine, readEnvironment());
    if (request.networkCount != 1) {
        std::fputs("Error! wrong num of net.\n", stdout);
    }
    std::fflush(stdout);
    const Resolution resolution = resolve(request);
    if (const int status = tell(resolution.diagnostics, request.strict)) {
        return status;
    }
    try {
        std::fprintf(stderr, "seed: %u\n", resolution.settings.seed);
        // What the run waits for: a writer of a network pipe, another run's
        // lock beside the results.
        const auto notice = [](const std::string& line) {
            std::fflush(stdout);
            std::fprintf(stderr, "commpare: %s\n", line.c_str());
        };
        Diagnostics inputNotes;
        const RunInputs inputs = loadRunInputs(
            request, resolution.settings,
            [&request](const Network& network) {
                if (!request.quiet) {
                    printNetworkListing(network, stdout, consoleWantsGbk());
                }
            },
            inputNotes, notice);
        std::fflush(stdout);
        const std::string resultFile =
            resultFileName(request.networkFile, request.firstObjective, request.secondObjective);
        if (auto failure = resultFilesProblem(resultFile)) {
            throw resultsNotWritten(*failure, resultFile);
        }
        if (const int status = tell(inputNotes, request.strict)) {
            return status;
        }

        // The progress line is drawn on standard error when it is a terminal.
        ProgressDisplay progress(request.generationCount, stderr, stdout);
        RunObserver observer = consoleObserver(stdout, !request.quiet);
        observer.onGeneration = [&progress](int done) {
            progress.update(done);
            return true;
        };
        observer.onGenerationsFinished = [&progress] { progress.finish(); };
        const CompletedRun run{request, runEvolution(inputs, observer)};
        if (auto failure = writeResultFiles(resultFile, run, stdout, notice)) {
            throw resultsNotWritten(*failure, resultFile);
        }
        std::fflush(stdout);
        if (!run.result.selectionNote.empty()) {
            std::fprintf(stderr, "commpare: note: %s\n", run.result.selectionNote.c_str());
        }
        tell(outcomeFindings(run), false);
    } catch (const RunFailure& stop) {
        std::fputs(stop.consoleMessage().c_str(), stdout);
        std::fflush(stdout);
        if (*stop.what() != '\0') {
            std::fprintf(stderr, "commpare: %s\n", stop.what());
        }
        return 1;
    } catch (const InputError& error) {
        return fail(error.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    std::fflush(stdout);
    return 0;
}
