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

#include "cli/argument_warnings.h"
#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/progress.h"
#include "cli/results_failure.h"
#include "cli/run_inputs.h"
#include "model/ground_truth.h"
#include "model/input_error.h"
#include "model/network_reader.h"
#include "model/text_fields.h"
#include "report/console_lines.h"
#include "report/result_files.h"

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

void warnAll(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        warn(message);
    }
}

// The exit status of a run that a warning stopped under --strict.
constexpr int kStrictStop = 2;

// Under --strict, prints each warning as an error and returns true (the run
// stops); otherwise prints them as warnings and returns false.
bool stopsTheRun(const std::vector<std::string>& messages, bool strict) {
    if (!strict) {
        warnAll(messages);
        return false;
    }
    std::fflush(stdout);
    for (const std::string& message : messages) {
        std::fprintf(stderr, "commpare: error (--strict): %s\n", message.c_str());
    }
    return !messages.empty();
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

    const char* const* arguments = commandLine.positional.data();
    const RunParameters parameters = convertArguments(arguments);
    if (parameters.networkCount != 1) {
        std::fputs("Error! wrong num of net.\n", stdout);
    }
    std::fflush(stdout);
    if (stopsTheRun(argumentWarnings(arguments, parameters), commandLine.strict)) {
        return kStrictStop;
    }
    if (auto reason = endlessLoopReason(searchSettingsFor(parameters, commandLine.options, 0))) {
        return fail(*reason);
    }
    try {
        commandLine.options.threads = resolveThreads(commandLine, std::getenv("COMMPARE_THREADS"));
        const char* seedVariable = std::getenv("COMMPARE_SEED");
        if (seedVariable != nullptr) {
            commandLine.options.environment["COMMPARE_SEED"] = seedVariable;
        }
        const std::uint32_t seed = chooseSeed(seedVariable);
        std::fprintf(stderr, "seed: %u\n", seed);
        std::vector<std::string> readerWarnings;
        const RunInputs inputs =
            loadRunInputs(parameters, commandLine.options, seed, stdout, readerWarnings);
        std::fflush(stdout);
        const std::string resultFile = resultFileName(
            parameters.networkFile, parameters.firstObjective, parameters.secondObjective);
        if (auto failure = resultFilesProblem(resultFile)) {
            throw resultsNotWritten(*failure, resultFile);
        }
        std::vector<std::string> inputNotes = std::move(readerWarnings);
        if (auto warning = asymmetryWarning(inputs.network, parameters.networkFile)) {
            inputNotes.push_back(std::move(*warning));
        }
        if (auto warning = weightAsymmetryWarning(inputs.network, parameters.networkFile)) {
            warn(*warning);
        }
        if (measureType(parameters) == MeasureType::GroundTruth) {
            if (auto warning = groundTruthCoverage(inputs.groundTruth, inputs.network.nodeCount(),
                                                   commandLine.options.truthFile)) {
                inputNotes.push_back(std::move(*warning));
            }
        }
        for (std::string& warning :
             inputWarnings(parameters, inputs.network, inputs.referenceData)) {
            inputNotes.push_back(std::move(warning));
        }
        if (stopsTheRun(inputNotes, commandLine.strict)) {
            return kStrictStop;
        }

        // The progress line is drawn on standard error when it is a terminal.
        ProgressDisplay progress(parameters.generationCount, stderr, stdout);
        RunObserver observer = consoleObserver(stdout, !commandLine.options.quiet);
        observer.onGeneration = [&progress](int done) {
            progress.update(done);
            return true;
        };
        observer.onGenerationsFinished = [&progress] { progress.finish(); };
        RunResult result = runEvolution(inputs, observer);
        result.parameters = parameters;
        result.options = commandLine.options;
        if (auto failure = writeResultFiles(resultFile, result, stdout)) {
            throw resultsNotWritten(*failure, resultFile);
        }
        std::fflush(stdout);
        warnAll(resultWarnings(result));
    } catch (const FatalStop& stop) {
        std::fputs(stop.consoleMessage.c_str(), stdout);
        std::fflush(stdout);
        if (!stop.detail.empty()) {
            std::fprintf(stderr, "commpare: %s\n", stop.detail.c_str());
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
