#pragma once

#include <cstdio>
#include <string>

#include "request/run_request.h"

namespace commpare {

// Writes the results file of a finished run, whole or not at all (a temporary
// file renamed over the name): for selection type 2 the parameters, the
// statistics and the reported solution with its measures and cluster listing
// (its solution line also on `console`); for selection type 0 one line per
// archive member; for any other type an empty file. Returns false when the
// file cannot be written; then an earlier file of that name is left as it was.
bool writeReport(const std::string& resultFileName, const CompletedRun& run,
                 std::FILE* console = stdout);

// The results text of a finished run and the console lines that go with it
// (the reported solution's line), composed in memory.
struct ReportText {
    std::string file;
    std::string console;
};
ReportText composeReport(const CompletedRun& run);

}  // namespace commpare
