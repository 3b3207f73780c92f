// commpare: two-objective evolutionary community detection for comparing
// community-quality functions. Thirteen positional arguments; see README.md.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "driver/arguments.h"
#include "driver/run_inputs.h"
#include "model/input_error.h"
#include "report/results_report.h"
#include "report/run_json.h"

namespace {

// Console text is buffered in large blocks: a network listing can run to
// millions of lines.
char consoleBuffer[1 << 16];

// Flushing stdout first puts the buffered console text out ahead of the message on stderr. The
// constant result 1 serves as the exit status, so callers return this call directly.
int fail(const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "commpare: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace commpare;
    // The buffer must be set before the first output on stdout. It has static storage, so it still
    // exists when the stream is flushed at exit.
    std::setvbuf(stdout, consoleBuffer, _IOFBF, sizeof consoleBuffer);

    // argv[0] is the program name, hence the extra one. convertArguments receives no count, so
    // this check has to come before it.
    if (argc != kArgumentCount + 1) {
        std::fputs("Error parameters!\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    const RunParameters parameters = convertArguments(argv);
    const RunOptions options;
    if (parameters.networkCount != 1) {
        std::fputs("Error! wrong num of net.\n", stdout);
    }
    if (auto reason = endlessLoopReason(parameters)) {
        return fail(reason->c_str());
    }
    try {
        const std::uint32_t seed = chooseSeed(std::getenv("COMMPARE_SEED"));
        // Sent to stderr, which keeps the seed out of the text on stdout.
        std::fprintf(stderr, "seed: %u\n", seed);
        const RunInputs inputs = loadRunInputs(parameters, options, seed, stdout);
        const RunResult result = runEvolution(inputs, RunObserver{stdout, stderr, {}});
        const std::string resultFile = resultFileName(
            parameters.networkFile, parameters.firstObjective, parameters.secondObjective);
        if (!writeReport(resultFile, result, stdout)) {
            throw FatalStop{"Warning: Can not open the file!\n"};
        }
        // By now the text report is on disk, and it stays there if the JSON file fails.
        const std::string summary = jsonFileName(resultFile);
        if (!writeRunJson(summary, result)) {
            return fail((summary + ": cannot write the JSON results").c_str());
        }
    } catch (const FatalStop& stop) {
        // The message brings its own line break, since fputs adds none.
        std::fputs(stop.consoleMessage.c_str(), stdout);
        std::fflush(stdout);
        return 1;
    } catch (const InputError& error) {
        return fail(error.what());
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this handler must stay ahead of the general
        // one to be reached.
        return fail("out of memory");
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    std::fflush(stdout);
    return 0;
}
