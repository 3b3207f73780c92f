/*
 * Publishes a finished run as a results text and a JSON document that describes it. The text is
 * composed in memory first, because the JSON holds its size and digest; both then go to
 * replaceFilePair, and the console line follows only on success. resultFilesProblem tests the same
 * two names and their lock ahead of a run.
 */
#include "report/result_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "model/text_fields.h"
#include "report/results_report.h"
#include "report/run_json.h"
#include "report/sha256.h"

namespace commpare {

std::string lockWaitNotice(const std::string& resultFileName) {
    return "waiting for another run to finish writing " + printableName(resultFileName) +
           " (it holds " + printableName(resultFileName + ".lock") + ")";
}

std::optional<FileWriteFailure> writeResultFiles(
    const std::string& resultFileName, const CompletedRun& run, std::FILE* console,
    const std::function<void(const std::string&)>& notice) {
    const ReportText report = composeReport(run);
    RunJsonExtras extras;
    const std::size_t slash = resultFileName.find_last_of('/');
    // The digest covers the exact bytes handed to replaceFilePair below, so the text must not
    // change in between. For "out/run.txt" the recorded name is "run.txt".
    extras.resultsText = ResultsTextDigest{
        slash == std::string::npos ? resultFileName : resultFileName.substr(slash + 1),
        report.file.size(), sha256Hex(report.file)};
    const auto waiting = [&] {
        if (notice) {
            notice(lockWaitNotice(resultFileName));
        }
    };
    if (auto failure =
            replaceFilePair({resultFileName, report.file},
                            {jsonFileName(resultFileName), runJson(run, extras)}, waiting)) {
        return failure;
    }
    std::fputs(report.console.c_str(), console);
    return std::nullopt;
}

std::optional<FileWriteFailure> resultFilesProblem(const std::string& resultFileName) {
    for (const std::string& name : {resultFileName, jsonFileName(resultFileName)}) {
        struct stat status {};
        // A name that stat cannot reach, such as a file not yet made, passes here;
        // folderWriteProblem tests the folder afterwards.
        if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            return FileWriteFailure{name, std::strerror(EISDIR)};
        }
    }
    if (auto problem = pairLockProblem(resultFileName)) {
        return problem;
    }
    return folderWriteProblem(resultFileName);
}

}  // namespace commpare
