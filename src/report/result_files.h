#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "report/file_replacement.h"
#include "request/run_request.h"

namespace commpare {

// Writes the results text `resultFileName` and the JSON beside it as one
// unit: both or neither replace the earlier pair, runs writing into one
// folder rename in turn, and the JSON records the text's size and SHA-256
// (see replaceFilePair). The reported solution's line goes to `console` once
// both are in place. When another run holds the pair's lock, `notice` is
// given lockWaitNotice's line once before the wait. On failure nothing is
// printed and the failure names the file and the cause.
std::optional<FileWriteFailure> writeResultFiles(
    const std::string& resultFileName, const CompletedRun& run, std::FILE* console,
    const std::function<void(const std::string&)>& notice = {});

// "waiting for another run to finish writing <file> (it holds <file>.lock)".
std::string lockWaitNotice(const std::string& resultFileName);

// Checks, before a run, that its results files can be written: a file can
// be created in their folder, neither name is taken by a folder, and the
// lock beside them is no symbolic link.
std::optional<FileWriteFailure> resultFilesProblem(const std::string& resultFileName);

}  // namespace commpare
