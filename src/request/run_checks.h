#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/network.h"
#include "request/diagnostics.h"
#include "request/run_request.h"
#include "search/evolution_run.h"
#include "search/search_settings.h"

namespace commpare {

// What a request asks the search to do, and what is wrong with it.
struct Resolution {
    SearchSettings settings;
    // In the order a run meets them: the arguments' warnings (or errors),
    // then the errors of the objective ids, of the search kind, of settings that would loop
    // forever, of the thread count and of the seed.
    Diagnostics diagnostics;
};

// Parses the search kind, the thread count (the request's, else
// COMMPARE_THREADS, else the machine's) and the seed (the request's, else
// COMMPARE_SEED, else a fresh one), and applies every check of the request's
// values. An objective outside the table is an error for every request.
// Where the command line runs on with a warning about a value that makes
// little sense (it reads its argument text for them), a request built in
// memory is refused with an error that names the binding's keyword: two equal
// objectives, a population or generation count below 1, a rate outside 0 to
// 1. The settings are complete when no diagnostic is an error.
Resolution resolve(const RunRequest& request);

// The refusal of a whole-number keyword of a request built in memory
// ("archive_size", "population", "generations", "converge") whose value,
// written `given`, lies outside its range: "population 0 lies outside 1 to
// 2147483647". The binding refuses a number that does not fit an int with it.
std::string wholeNumberRefusal(std::string_view keyword, std::string_view given);

// An error naming the first of `ids` that is not in the objective table.
std::optional<Diagnostic> objectiveCheck(std::span<const ObjectiveId> ids);

// A message when the settings would make the search loop forever: an
// archive that can hold nothing while parents must be drawn from it, or a
// crossover branch that needs two distinct offspring from a population of one.
std::optional<std::string> endlessLoopReason(const SearchSettings& settings);

// The rule of objective 9, which reads a weight w as w parallel links: an
// error when one of `ids` cannot read the network's weights, located at the
// entry's line of the network file unless the request's network came in
// memory (then `entry` names it). Every door checks weights here.
std::optional<Diagnostic> weightCheck(std::span<const ObjectiveId> ids, const Network& network,
                                      const RunRequest& request);

// The warnings about loaded inputs, added to `diagnostics` after what the
// readers reported: a network listed one way, a ground truth that does not
// cover the nodes once each, the fixed layouts of measure types 2, 3 and 4 on
// a network that does not have 128 nodes, and a maximum-distance selection
// against a reference file without records. Weights listed differently each
// way are a finding, told first.
void checkInputs(const RunRequest& request, const RunInputs& inputs, Diagnostics& diagnostics);

// A finding when every archive member ended with the same pair of objective
// values: the two objectives did not conflict on this network.
Diagnostics outcomeFindings(const CompletedRun& run);

// The shortest decimal text that reads back as `value` ("%.17g" at most).
std::string shortestText(double value);

}  // namespace commpare
