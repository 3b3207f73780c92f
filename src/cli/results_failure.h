#pragma once

#include <string>

#include "report/file_replacement.h"
#include "request/diagnostics.h"

namespace commpare {

// The stop of a run whose results files cannot be written: the tool's own
// console line, and on standard error which file and why, e.g.
// `net.txt_8_9_result.txt: cannot write the results file: No space left on device`.
RunFailure resultsNotWritten(const FileWriteFailure& failure, const std::string& resultFile);

}  // namespace commpare
