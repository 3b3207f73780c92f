#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "request/run_request.h"

namespace commpare {

// The JSON name beside the results file: ".txt" replaced by ".json".
std::string jsonFileName(const std::string& resultFileName);

// Every figure of a finished run as a JSON document: the version, the seed,
// the arguments, options and environment, the network's size, the statistics,
// every archive member with its raw and rescaled values, Q, community count,
// NMI (when the run's measure computes one) and, where the selection makes it
// the answer, its membership; the selection and the reported solution.
// Not-a-number and infinite values are null.
//
// A run over objectives 16 and 17 (either order) also has `profile`: the
// members of its resolution profile in order of gamma, each with `member`,
// `gammaLow`, `gammaHigh` (null for the last, open range), `communities`, `Q`,
// `gammaHat` (null without an estimate) and `stable`.
//
// A run whose answer a rule chose (--select) has `selection.rule` ("stable" or
// "knee") and `selection.note` (why it fell back on the member of highest Q,
// or null), the rule in `options.select`, and the chosen member reported.
//
// Each archive member also says whether it is `dominated` and which earlier
// member it duplicates (`duplicateOf`, null when none); see markFront.
//
// `extras` adds what a caller with its own node names wants kept: every
// member's membership, the node labels (a JSON array, one per node) as
// network.labels, and where the network was read from (a JSON object) as
// network.source. A caller that was given no command line sets
// `commandLineEcho` false: `arguments` then leaves out exitType and
// networkCount, which only echo the command line.
//
// `resultsText` records the results text written beside the JSON (its file
// name without the folder, its size and SHA-256) as resultsText, so that a
// reader can tell that the two files come from one run.
struct ResultsTextDigest {
    std::string file;
    std::size_t bytes = 0;
    std::string sha256;
};
struct RunJsonExtras {
    bool everyMembership = false;
    std::string nodeLabels;     // JSON array text; empty: none
    std::string networkSource;  // JSON object text; empty: none
    bool commandLineEcho = true;
    std::optional<ResultsTextDigest> resultsText;
};
std::string runJson(const CompletedRun& run, const RunJsonExtras& extras = {});

// Writes runJson(run) to `fileName`, whole or not at all. Returns false
// when it cannot be written.
bool writeRunJson(const std::string& fileName, const CompletedRun& run);

}  // namespace commpare
