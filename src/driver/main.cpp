// commpare: two-objective evolutionary community detection for comparing
// community-quality functions. Thirteen positional arguments; see README.md.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "driver/arguments.h"
#include "driver/evolution_run.h"
#include "driver/run_summary.h"
#include "model/input_error.h"

namespace {

// Console text is buffered in large blocks: a network listing can run to
// millions of lines.
char consoleBuffer[1 << 16];

int fail(const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "commpare: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace commpare;
    std::setvbuf(stdout, consoleBuffer, _IOFBF, sizeof consoleBuffer);

    if (argc != kArgumentCount + 1) {
        std::fputs("Error parameters!\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    RunParameters parameters = convertArguments(argv);
    if (parameters.networkCount != 1) {
        std::fputs("Error! wrong num of net.\n", stdout);
    }
    if (auto reason = endlessLoopReason(parameters)) {
        return fail(reason->c_str());
    }
    try {
        const std::uint32_t seed = chooseSeed(std::getenv("COMMPARE_SEED"));
        std::fprintf(stderr, "seed: %u\n", seed);
        EvolutionRun run(parameters, seed, stdout);
        run.setProgressStream(stderr);
        run.createInitialPopulation();
        run.runGenerations();
        const std::string summary = jsonFileName(run.resultFileName());
        if (!writeRunSummary(summary, run)) {
            return fail((summary + ": cannot write the JSON results").c_str());
        }
    } catch (const FatalStop& stop) {
        std::fputs(stop.consoleMessage.c_str(), stdout);
        std::fflush(stdout);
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
