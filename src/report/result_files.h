#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "report/file_replacement.h"
#include "request/run_request.h"

namespace commpare {

// Writes the results text `resultFileName` and the JSON beside it as one
// unit: both or neither replace the earlier pair, runs writing into one
// folder rename in turn, and the JSON records the text's size and SHA-256
// (see replaceFilePair). The reported solution's line goes to `console` once
// both are in place. On failure nothing is printed and the failure names
// the file and the cause.
std::optional<FileWriteFailure> writeResultFiles(const std::string& resultFileName,
                                                 const CompletedRun& run, std::FILE* console);

// Checks, before a run, that its results files can be written: a file can
// be created in their folder and neither name is taken by a folder.
std::optional<FileWriteFailure> resultFilesProblem(const std::string& resultFileName);

}  // namespace commpare
