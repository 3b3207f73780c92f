/*
 * Turns the thirteen positional arguments into a RunRequest and builds the name of the result
 * file. Conversion reports no failure: text without a number becomes 0, and the raw text travels
 * along in argumentText, from which resolve() later draws its warnings. readIntegerArgument does
 * the parsing for convertInteger, which drops the two verdicts about the text.
 */
#include "request/arguments.h"

#include <cstdlib>

#include "model/input_error.h"
#include "model/text_fields.h"

namespace commpare {

IntegerArgument readIntegerArgument(const char* text) {
    const std::string_view view(text);
    bool negative;
    const std::size_t start = skipSpaceAndSign(view, negative);
    const DigitRun digits = scanDigits(view.substr(start), 0xFFFFFFFFull);
    std::uint32_t result = static_cast<std::uint32_t>(digits.value);
    // Capped digits stay 4294967295, which reads as -1; negating them would give 1. An ordinary
    // "-5" becomes 4294967291 and so the int -5.
    if (!digits.saturated && negative) {
        result = 0u - result;
    }
    IntegerArgument argument;
    argument.value = static_cast<int>(result);
    argument.whole = digits.length > 0 && start + digits.length == view.size();
    // A minus sign allows one more: "-2147483648" fits, while "2147483648" does not, although both
    // convert to the same int.
    argument.inRange =
        !digits.saturated && digits.value <= (negative ? 0x80000000ull : 0x7FFFFFFFull);
    return argument;
}

int convertInteger(const char* text) {
    return readIntegerArgument(text).value;
}

double convertReal(const char* text) {
    return std::strtod(text, nullptr);
}

RunRequest convertArguments(const char* const* arguments) {
    RunRequest p;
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
    // Fourteen entries, argv[0] included, so an index here equals the argv index.
    p.argumentText.assign(arguments, arguments + 14);
    return p;
}

std::string resultFileName(const std::string& networkFile, ObjectiveId first, ObjectiveId second) {
    return networkFile + "_" + std::to_string(first) + "_" + std::to_string(second) + "_result.txt";
}

}  // namespace commpare
