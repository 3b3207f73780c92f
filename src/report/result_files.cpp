#include "report/result_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "report/results_report.h"
#include "report/run_json.h"
#include "report/sha256.h"

namespace commpare {

std::optional<FileWriteFailure> writeResultFiles(const std::string& resultFileName,
                                                 const CompletedRun& run, std::FILE* console) {
    const ReportText report = composeReport(run);
    RunJsonExtras extras;
    const std::size_t slash = resultFileName.find_last_of('/');
    extras.resultsText = ResultsTextDigest{
        slash == std::string::npos ? resultFileName : resultFileName.substr(slash + 1),
        report.file.size(), sha256Hex(report.file)};
    if (auto failure = replaceFilePair({resultFileName, report.file},
                                       {jsonFileName(resultFileName), runJson(run, extras)})) {
        return failure;
    }
    std::fputs(report.console.c_str(), console);
    return std::nullopt;
}

std::optional<FileWriteFailure> resultFilesProblem(const std::string& resultFileName) {
    for (const std::string& name : {resultFileName, jsonFileName(resultFileName)}) {
        struct stat status {};
        if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            return FileWriteFailure{name, std::strerror(EISDIR)};
        }
    }
    return folderWriteProblem(resultFileName);
}

}  // namespace commpare
