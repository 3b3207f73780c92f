/*
 * Turns the argument texts into RunParameters, builds the result file name, spots parameters with
 * which a run could never end, and settles the random seed. Number conversion is lenient:
 * convertArguments takes only the value from readIntegerArgument and drops its whole and inRange
 * flags, so a malformed number passes through without an error. A seed text is read strictly
 * instead, and chooseSeed throws when it does not parse.
 */
#include "cli/arguments.h"

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "model/input_error.h"
#include "model/text_fields.h"
#include "search/random.h"

namespace commpare {

// Scans the digits after optional space and sign, then applies the sign in 32-bit unsigned
// arithmetic, so a value beyond the int range wraps: 3000000000 becomes -1294967296 with inRange
// false. A saturated run ignores the sign.
IntegerArgument readIntegerArgument(const char* text) {
    const std::string_view view(text);
    bool negative;
    const std::size_t start = skipSpaceAndSign(view, negative);
    const DigitRun digits = scanDigits(view.substr(start), 0xFFFFFFFFull);
    std::uint32_t result = static_cast<std::uint32_t>(digits.value);
    if (!digits.saturated && negative) {
        result = 0u - result;
    }
    IntegerArgument argument;
    argument.value = static_cast<int>(result);
    // Needs at least one digit and nothing after the last one, so "12x" and "-" are not whole.
    argument.whole = digits.length > 0 && start + digits.length == view.size();
    // The negative side reaches one further: -2147483648 is in range, 2147483648 is not.
    argument.inRange =
        !digits.saturated && digits.value <= (negative ? 0x80000000ull : 0x7FFFFFFFull);
    return argument;
}

int convertInteger(const char* text) {
    return readIntegerArgument(text).value;
}

// Text that does not start with a number gives 0.0, and anything after the number is ignored.
double convertReal(const char* text) {
    return std::strtod(text, nullptr);
}

// Reads entries 1 to 13 without a check, so the caller must supply all fourteen, the program name
// included.
RunParameters convertArguments(const char* const* arguments) {
    RunParameters p;
    p.exitType = convertInteger(arguments[1]);
    p.archiveSize = convertInteger(arguments[2]);
    p.populationSize = convertInteger(arguments[3]);
    p.generationCount = convertInteger(arguments[4]);
    p.crossoverRate = convertReal(arguments[5]);
    p.mutationRate = convertReal(arguments[6]);
    p.networkFile = arguments[7];
    p.referenceFile = arguments[8];
    p.measureType = convertInteger(arguments[9]);
    p.selectionType = convertInteger(arguments[10]);
    p.networkCount = convertInteger(arguments[11]);
    p.firstObjective = convertInteger(arguments[12]);
    p.secondObjective = convertInteger(arguments[13]);
    return p;
}

std::string resultFileName(const std::string& networkFile, ObjectiveId first, ObjectiveId second) {
    return networkFile + "_" + std::to_string(first) + "_" + std::to_string(second) + "_result.txt";
}

std::optional<std::string> endlessLoopReason(const RunParameters& p) {
    if (p.archiveSize == 0 && p.populationSize > 0) {
        return "archive size 0 keeps no candidate, so no parent can ever be drawn; "
               "give an archive size of at least 1 (or a negative size for no limit)";
    }
    if (p.populationSize == 1) {
        // A variation pass crosses when mutationRate <= u < crossoverRate +
        // mutationRate for its draw u; with one offspring the two distinct
        // parents it needs can never be found.
        for (int r = 0; r <= 32767; ++r) {
            // Testing the draw values themselves accepts a crossover interval too narrow to
            // contain one; a crossover rate of 0 leaves it empty.
            const double u = r * RandomSource::kUnit;
            if (!(u < p.mutationRate) && u < p.crossoverRate + p.mutationRate) {
                return "a population of 1 cannot cross over (it needs two distinct offspring); "
                       "give a population of at least 2 or a crossover rate of 0";
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parseSeed(const char* text) {
    const std::string_view view(text);
    const DigitRun digits = scanDigits(view, 0xFFFFFFFFull);
    if (digits.length == 0 || digits.length != view.size() || digits.saturated) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(digits.value);
}

std::uint32_t chooseSeed(const char* seedVariable) {
    // A variable that is set but empty is an error, not a request for a fresh seed.
    if (seedVariable != nullptr) {
        if (auto seed = parseSeed(seedVariable)) {
            return *seed;
        }
        throw InputError(std::string("COMMPARE_SEED: expected a decimal number from 0 to "
                                     "4294967295, got '") +
                         excerpt(seedVariable) + "'");
    }
    // Runs started in the same second (a sweep launching many at once) must not
    // repeat each other, so the time is mixed with the process id and a fine
    // clock through a splitmix64 finaliser.
    std::uint64_t x = static_cast<std::uint64_t>(std::time(nullptr));
    // The shift puts the process id above the low 32 bits, where the seconds vary.
    x ^= static_cast<std::uint64_t>(::getpid()) << 32;
    x ^= static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    // Folds the high half into the low one before the cut to 32 bits.
    return static_cast<std::uint32_t>(x ^ (x >> 32));
}

}  // namespace commpare
