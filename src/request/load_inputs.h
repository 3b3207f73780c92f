#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/network.h"
#include "model/reference_file.h"
#include "request/diagnostics.h"
#include "request/run_request.h"
#include "search/evolution_run.h"

namespace commpare {

// Loads what a run from files starts from, with `settings` from resolve():
// reads the network file, checks its weights against the objectives, hands
// the network to `networkRead` (the command line lists it), reads the
// reference file and for measure type 0 the ground-truth file. Adds the
// readers' warnings and checkInputs' to `diagnostics`. A network file that is
// a pipe without a writer gives `notice` pipeWaitNotice's line once before
// the read waits for one.
// Throws InputError for a bad file, RunFailure when the reference file cannot
// be opened for reading and update.
RunInputs loadRunInputs(const RunRequest& request, const SearchSettings& settings,
                        const std::function<void(const Network&)>& networkRead,
                        Diagnostics& diagnostics,
                        const std::function<void(const std::string&)>& notice = {});

// "<file>: the network file is a pipe that no process has open for writing;
// waiting for a writer".
std::string pipeWaitNotice(const std::string& networkFile);

// The reference points of a request: the reference file's records when one
// is named (opened for reading and update, as the tool always has: a file
// that exists but cannot be written is refused like a missing one), then the
// points given in memory. Throws RunFailure when the file cannot be opened.
std::vector<ReferencePoint> readReferencePoints(const RunRequest& request);

}  // namespace commpare
