/*
 * Judges a request before the search and its result afterwards. resolve() copies the request into
 * SearchSettings and collects problems as diagnostics, catching InputError from the parsers so
 * that one bad value does not hide the next. weightCheck and checkInputs need the loaded network,
 * so loadRunInputs calls them once it has read the files. outcomeFindings looks at the finished
 * front. Most messages are built here as text with a severity; whether a run stops is left to the
 * caller.
 */
#include "request/run_checks.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "community/random.h"
#include "model/ground_truth.h"
#include "model/input_error.h"
#include "model/network_reader.h"
#include "model/text_fields.h"
#include "objectives/objective_table.h"
#include "objectives/objectives.h"
#include "request/argument_checks.h"
#include "request/option_values.h"
#include "request/seed.h"
#include "search/answer_rules.h"
#include "search/thread_count.h"

namespace commpare {

// Tries 1 to 17 significant digits and returns the first text that strtod reads back as the same
// double: 0.1 gives "0.1" at one digit, where 17 digits would give 0.10000000000000001. The
// longest such text has 24 characters, so 32 bytes hold it with its end.
std::string shortestText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    for (int digits = 1; digits <= 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
        if (std::strtod(shorter, nullptr) == value) {
            return shorter;
        }
    }
    // Reached by a NaN, which compares unequal even to itself; 17 digits bring back the other
    // values.
    return text;
}

std::optional<std::string> endlessLoopReason(const SearchSettings& p) {
    // A population of 0 or below draws no parents, so an archive size of 0 passes here with it.
    if (p.archiveSize == 0 && p.populationSize > 0) {
        return "archive size 0 keeps no candidate, so no parent can ever be drawn; "
               "give an archive size of at least 1 (or a negative size for no limit)";
    }
    if (p.populationSize == 1) {
        // A variation pass crosses when mutationRate <= u < crossoverRate +
        // mutationRate for its draw u; with one offspring the two distinct
        // parents it needs can never be found.
        for (int r = 0; r <= 32767; ++r) {
            // Walks the possible draws instead of comparing the rates, so a crossover range too
            // narrow to contain a draw is not refused. With a mutation rate of 0 and a crossover
            // rate of 0.5, r = 0 gives u = 0, which lies in the range, and the settings are
            // refused. With a crossover rate of 0 the range is empty and the loop finds nothing.
            const double u = r * RandomSource::kUnit;
            if (!(u < p.mutationRate) && u < p.crossoverRate + p.mutationRate) {
                return "a population of 1 cannot cross over (it needs two distinct offspring); "
                       "give a population of at least 2 or a crossover rate of 0";
            }
        }
    }
    return std::nullopt;
}

namespace {

// For messages that concern no single adjacency entry, hence the fixed -1; weightCheck builds its
// own Diagnostic because it has an entry to report.
void add(Diagnostics& diagnostics, Severity severity, std::string text, bool usage = false) {
    diagnostics.push_back(Diagnostic{severity, std::move(text), usage, -1});
}

// The fixed layouts of measure types 2, 3 and 4 on a network of another
// size, and a maximum-distance selection without reference records.
void layoutAndReferenceWarnings(const RunRequest& p, const RunInputs& inputs,
                                Diagnostics& diagnostics) {
    const std::optional<MeasureType> measure = measureTypeOf(p.measureType);
    // An empty optional equals none of the three, so a measure number without a type gives no
    // warning here.
    if ((measure == MeasureType::TwoHalves || measure == MeasureType::SmallLarge ||
         measure == MeasureType::FourQuarters) &&
        inputs.network.nodeCount() != 128) {
        add(diagnostics, Severity::Warning,
            "measure type " + std::to_string(p.measureType) +
                " compares with a fixed layout of the 128-node four-group benchmark, but "
                "the network has " +
                std::to_string(inputs.network.nodeCount()) +
                " nodes; use 0 with a ground-truth file");
    }
    if (selectionTypeOf(p.selectionType) == SelectionType::MaxDistance &&
        inputs.referenceData.empty()) {
        // Points given in memory are named "reference".
        const std::string& name =
            p.inMemory && p.referenceFile.empty() ? std::string("reference") : p.referenceFile;
        add(diagnostics, Severity::Warning,
            name +
                ": no reference record; every distance is measured from the default "
                "10000, so the selection cannot tell members apart");
    }
}

// The least value of a whole-number keyword of a request built in memory.
int leastWholeNumber(std::string_view keyword) {
    // Both the test in valueErrors and the range printed by wholeNumberRefusal take their lower
    // bound from here, so a changed limit stays the same in both.
    if (keyword == "population" || keyword == "generations") {
        return 1;
    }
    if (keyword == "converge") {
        return 0;
    }
    return std::numeric_limits<int>::min();  // archive_size: a negative size is no limit
}

// The refusals of a request built in memory, named by the binding's keywords.
void valueErrors(const RunRequest& r, Diagnostics& d) {
    // An id outside the table is refused for both doors, by resolve.
    if (isKnownObjective(r.firstObjective) && r.firstObjective == r.secondObjective) {
        add(d, Severity::Error, sameObjectivesText(r.firstObjective));
    }
    // An absent converge counts as 0, its least allowed value, and so is never refused. The
    // archive size is left out because every int is allowed for it. Each bad value adds its own
    // error, so a request can collect several.
    for (const auto& [name, value] : {std::pair<const char*, int>{"population", r.populationSize},
                                      {"generations", r.generationCount},
                                      {"converge", r.convergeAfter.value_or(0)}}) {
        if (value < leastWholeNumber(name)) {
            add(d, Severity::Error, wholeNumberRefusal(name, std::to_string(value)));
        }
    }
    for (const auto& [name, value] : {std::pair<const char*, double>{"crossover", r.crossoverRate},
                                      {"mutation", r.mutationRate}}) {
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused too.
        if (!(value >= 0.0 && value <= 1.0)) {
            add(d, Severity::Error, rateOutsideText(name, value));
        }
    }
}

}  // namespace

// The value comes as text so that a number too large for an int can still be quoted as given.
std::string wholeNumberRefusal(std::string_view keyword, std::string_view given) {
    return std::string(keyword) + " " + std::string(given) + " lies outside " +
           std::to_string(leastWholeNumber(keyword)) + " to " +
           std::to_string(std::numeric_limits<int>::max());
}

// Stops at the first unknown id, so two unknown ids give one error, for the earlier of them.
std::optional<Diagnostic> objectiveCheck(std::span<const ObjectiveId> ids) {
    for (const ObjectiveId id : ids) {
        if (!isKnownObjective(id)) {
            return Diagnostic{Severity::Error,
                              "objective " + std::to_string(id) +
                                  " names no objective; the ids are " + objectiveIdList() +
                                  " (commpare --objectives; commpare.objectives() in Python)",
                              false, -1};
        }
    }
    return std::nullopt;
}

// Never stops at the first problem: each step adds to the diagnostics and the next one still runs.
// After a refused value the settings may still hold a default in its place, so look for an error
// before using them.
Resolution resolve(const RunRequest& request) {
    Resolution out;
    SearchSettings& s = out.settings;
    Diagnostics& d = out.diagnostics;
    s.archiveSize = request.archiveSize;
    s.populationSize = request.populationSize;
    s.generationCount = request.generationCount;
    s.crossoverRate = request.crossoverRate;
    s.mutationRate = request.mutationRate;
    s.firstObjective = request.firstObjective;
    s.secondObjective = request.secondObjective;
    // A rule takes the place of the selection type.
    s.selection = request.select ? std::nullopt : selectionTypeOf(request.selectionType);
    s.rule = request.select;
    s.measure = measureTypeOf(request.measureType);
    // convertArguments fills this text; a request without it must skip the call, which reads the
    // arguments by position.
    if (!request.argumentText.empty()) {
        for (std::string& warning : argumentWarnings(request)) {
            add(d, Severity::Warning, std::move(warning));
        }
    }
    // An objective outside the table would score every candidate 0: refused
    // before the search, whichever door asked.
    const ObjectiveId ids[] = {request.firstObjective, request.secondObjective};
    if (auto unknown = objectiveCheck(ids)) {
        d.push_back(std::move(*unknown));
    }
    if (request.inMemory) {
        valueErrors(request, d);
    }
    try {
        // The parsers throw, and each has a try block of its own, so a bad search kind does not
        // keep the thread count and the seed from being checked.
        s.search = parseSearchKind(request.search, "search");
    } catch (const InputError& error) {
        add(d, Severity::Error, error.what(), true);
    }
    s.convergeAfter = convergeAfterOf(request);
    // Reads the sizes and rates from the settings, so it must follow the copying above.
    if (auto reason = endlessLoopReason(s)) {
        add(d, Severity::Error, std::move(*reason));
    }
    if (request.select) {
        if (auto reason = answerRuleRefusal(*request.select, request.firstObjective,
                                            request.secondObjective)) {
            add(d, Severity::Error, std::move(*reason));
        }
    }
    try {
        if (request.threads) {
            // The request's count is already a number and needs only the range test, while the
            // environment's is text and goes through parseThreadCount. A count in the request
            // wins, and COMMPARE_THREADS is then not even parsed, so a bad value there does no
            // harm.
            if (*request.threads < 1 || *request.threads > kMaxThreads) {
                throw InputError(threadCountRefusal("threads", std::to_string(*request.threads)));
            }
            s.threads = *request.threads;
        } else if (request.environment.threads) {
            s.threads = parseThreadCount(*request.environment.threads, "COMMPARE_THREADS");
        }
        // Runs whether or not a count was given; without one it receives the default of
        // SearchSettings.
        s.threads = resolveThreadCount(s.threads);
    } catch (const InputError& error) {
        add(d, Severity::Error, error.what(), true);
    }
    try {
        // Tested before the cast below, which would otherwise wrap: 4294967296 would become seed
        // 0.
        if (request.seed && (*request.seed < 0 || *request.seed > 0xFFFFFFFFll)) {
            throw InputError(seedRefusal("seed", std::to_string(*request.seed)));
        }
        // A null pointer tells chooseSeed that COMMPARE_SEED is not set. Its InputError is caught
        // below like the one for the request's own seed.
        s.seed = request.seed
                     ? static_cast<std::uint32_t>(*request.seed)
                     : chooseSeed(request.environment.seed ? request.environment.seed->c_str()
                                                           : nullptr);
    } catch (const InputError& error) {
        add(d, Severity::Error, error.what());
    }
    return out;
}

std::optional<Diagnostic> weightCheck(std::span<const ObjectiveId> ids, const Network& network,
                                      const RunRequest& request) {
    for (const ObjectiveId id : ids) {
        if (auto refusal = weightRefusal(id, network)) {
            Diagnostic diagnostic{Severity::Error, refusal->reason, false, refusal->entry};
            if (!request.inMemory) {
                // Entries count from 0 and file lines from 1: entry 4 of net.txt gives "net.txt:5:
                // " before the reason, and a refusal without an entry gives "net.txt: ".
                diagnostic.text = printableName(request.networkFile) + ":" +
                                  (refusal->entry >= 0 ? std::to_string(refusal->entry + 1) + ": "
                                                       : std::string(" ")) +
                                  refusal->reason;
            }
            return diagnostic;
        }
    }
    return std::nullopt;
}

void checkInputs(const RunRequest& request, const RunInputs& inputs, Diagnostics& diagnostics) {
    // These messages name a file, which a network given in memory need not have.
    if (!request.inMemory) {
        if (auto warning = weightAsymmetryWarning(inputs.network, request.networkFile)) {
            // Put at the front, ahead of the readers' warnings already collected; the other
            // messages here are appended.
            diagnostics.insert(diagnostics.begin(),
                               Diagnostic{Severity::Finding, std::move(*warning), false, -1});
        }
        if (auto warning = asymmetryWarning(inputs.network, request.networkFile)) {
            add(diagnostics, Severity::Warning, std::move(*warning));
        }
        // loadRunInputs reads the ground truth for this measure type only, so for another type
        // there would be nothing to compare with the nodes.
        if (measureTypeOf(request.measureType) == MeasureType::GroundTruth) {
            if (auto warning = groundTruthCoverage(inputs.groundTruth, inputs.network.nodeCount(),
                                                   request.truthFile)) {
                add(diagnostics, Severity::Warning, std::move(*warning));
            }
        }
    }
    layoutAndReferenceWarnings(request, inputs, diagnostics);
}

Diagnostics outcomeFindings(const CompletedRun& run) {
    const RunResult& result = run.result;
    // Must come before front(), which is undefined on an empty vector.
    if (result.front.empty()) {
        return {};
    }
    const auto first = result.front.front().raw;
    for (const FrontMember& member : result.front) {
        // The comparison is exact: one member that differs in the last digit is enough for no
        // finding. A front with a single member passes the loop and is reported.
        if (!(member.raw == first)) {
            return {};
        }
    }
    Diagnostics findings;
    // shortestText keeps the printed pair exact, so the values can be read back unchanged.
    add(findings, Severity::Finding,
        "every archive member ended with the objective values (" + shortestText(first.first) +
            ", " + shortestText(first.second) + "): objectives " +
            std::to_string(run.request.firstObjective) + " and " +
            std::to_string(run.request.secondObjective) +
            " did not conflict on this network, so the front is a single point");
    return findings;
}

}  // namespace commpare
