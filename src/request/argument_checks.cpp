/*
 * Builds the warnings for a run's arguments: values that are accepted but probably not what was
 * meant. argumentWarnings looks at the original text of the numeric arguments to find malformed
 * ones, and at the request's parsed fields to find values with a surprising effect. Nothing here
 * changes the request or stops the run; the messages are returned in the order of the checks. The
 * two public text builders keep the wording for rates and equal objectives in one place.
 */
#include "request/argument_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "model/text_fields.h"
#include "objectives/objective_table.h"
#include "objectives/objectives.h"
#include "request/arguments.h"
#include "request/run_checks.h"

namespace commpare {

namespace {

// The empty entry at 0 makes the index equal to the argument's position, so named(5) gives
// "argument 5 (crossoverRate)". The order must match that of argumentText.
constexpr const char* kArgumentNames[] = {"",
                                          "exitType",
                                          "archiveSize",
                                          "populationSize",
                                          "generationCount",
                                          "crossoverRate",
                                          "mutationRate",
                                          "networkFile",
                                          "referenceFile",
                                          "measureType",
                                          "selectionType",
                                          "networkCount",
                                          "firstObjective",
                                          "secondObjective"};

std::string named(int position) {
    return "argument " + std::to_string(position) + " (" + kArgumentNames[position] + ")";
}

std::string quoted(const char* text) {
    return "'" + excerpt(text) + "'";
}

// Adds at most one message: text that is not a whole number is reported as such, and the range is
// looked at only for text that is. Both messages quote the value read, so that the user sees what
// the run goes on with.
void checkInteger(std::vector<std::string>& out, const char* const* arguments, int position) {
    const IntegerArgument n = readIntegerArgument(arguments[position]);
    if (!n.whole) {
        out.push_back(named(position) + " " + quoted(arguments[position]) +
                      " is not a whole number; the run uses " + std::to_string(n.value));
    } else if (!n.inRange) {
        out.push_back(named(position) + " " + quoted(arguments[position]) +
                      " lies outside the 32-bit range; the run uses " + std::to_string(n.value));
    }
}

void checkRate(std::vector<std::string>& out, const char* const* arguments, int position,
               double value) {
    char* end = nullptr;
    std::strtod(arguments[position], &end);
    // strtod leaves end at the start when it reads nothing, and at the first character it cannot
    // use otherwise. "0.5x" stops at the x and empty text stops at once, so neither counts as a
    // number.
    const bool whole = end != arguments[position] && *end == '\0';
    if (!whole) {
        out.push_back(named(position) + " " + quoted(arguments[position]) +
                      " is not a number; the run uses " + shortestText(value));
    }
    // Written as a negated range test so that not-a-number, for which every comparison is false,
    // is reported too. This check is independent of the one above: text "1.5x" with a value of 1.5
    // gets both messages.
    if (!(value >= 0.0 && value <= 1.0)) {
        out.push_back(rateOutsideText(named(position), value,
                                      "the run compares draws in [0, 1] against it as given"));
    }
}

}  // namespace

std::string rateOutsideText(std::string_view subject, double value, std::string_view goesOn) {
    return std::string(subject) + " " + shortestText(value) + " lies outside 0 to 1; " +
           (goesOn.empty() ? std::string() : std::string(goesOn) + "; ") +
           "a rate is a probability from 0 to 1";
}

std::string sameObjectivesText(ObjectiveId id) {
    return "both objectives are " + std::to_string(id) +
           ": the two values of every candidate are equal, so the front is a single point; "
           "give two different ids";
}

std::vector<std::string> argumentWarnings(const RunRequest& p) {
    // These pointers borrow from the strings in p.argumentText, which outlive them here. The
    // checks below read positions up to 13, so argumentText must hold at least 14 entries.
    std::vector<const char*> text;
    for (const std::string& argument : p.argumentText) {
        text.push_back(argument.c_str());
    }
    const char* const* arguments = text.data();
    std::vector<std::string> out;
    // Positions 5 and 6 are rates and go through checkRate; 7 and 8 are file names, which have no
    // number to check.
    for (int position : {1, 2, 3, 4, 9, 10, 11, 12, 13}) {
        checkInteger(out, arguments, position);
    }
    // From here on the tests of counts, types and ids use the parsed fields, so an argument whose
    // text was reported above can be named a second time for its value.
    if (p.populationSize <= 0) {
        out.push_back(named(3) + " " + std::to_string(p.populationSize) +
                      " makes no candidate: the archive stays empty and the results list "
                      "nothing; give a population of at least 1");
    }
    checkRate(out, arguments, 5, p.crossoverRate);
    checkRate(out, arguments, 6, p.mutationRate);
    if (!measureTypeOf(p.measureType)) {
        out.push_back(named(9) + " " + std::to_string(p.measureType) +
                      " computes no NMI (the report prints 0); use 0 (ground truth), 1 (none) "
                      "or 2, 3, 4 (128-node layouts)");
    }
    if (!selectionTypeOf(p.selectionType)) {
        out.push_back(named(10) + " " + std::to_string(p.selectionType) +
                      " selects nothing and leaves the results file empty; use 0 (list the "
                      "archive), 1 (maximum modularity) or 2 (maximum distance)");
    }
    if (p.networkCount != 1) {
        out.push_back(named(11) + " " + std::to_string(p.networkCount) +
                      " is ignored: the run reads the one network file given; give 1");
    }
    // An objective outside the table is an error of resolve, not a warning.
    if (p.firstObjective == p.secondObjective && isKnownObjective(p.firstObjective)) {
        out.push_back(sameObjectivesText(p.firstObjective));
    }
    return out;
}

}  // namespace commpare
