/*
 * Turns a failed write into the RunFailure to throw, calling the file the JSON results only when
 * its name equals jsonFileName(resultFile), and the results file otherwise.
 */
#include "cli/results_failure.h"

#include "model/text_fields.h"
#include "report/run_json.h"

namespace commpare {

RunFailure resultsNotWritten(const FileWriteFailure& failure, const std::string& resultFile) {
    const char* what = failure.file == jsonFileName(resultFile)
                           ? ": cannot write the JSON results: "
                           : ": cannot write the results file: ";
    return RunFailure("Warning: Can not open the file!\n",
                      printableName(failure.file) + what + failure.cause);
}

}  // namespace commpare
