/*
 * Turns a finished run into the results text and the console lines that go with it. composeReport
 * opens two memory streams, and writeReportText fills them according to the selection type or the
 * rule given. writeReport then puts the text in place through replaceFile and prints the console
 * lines only once that has worked.
 */
#include "report/results_report.h"

#include <cstdlib>
#include <new>

#include "report/cluster_listing.h"
#include "report/file_replacement.h"

namespace commpare {

namespace {

// Needs result.reported to be set and its index to lie within result.front, as both are used
// unchecked; writeReportText tests the first before calling.
void writeReportedSolution(std::FILE* file, const CompletedRun& run, std::FILE* console) {
    const RunResult& result = run.result;
    const ReportedSolution& values = *result.reported;
    const FrontMember& chosen = result.front[values.index];
    // The format ends in a newline and a space, so in the file the next line reads " CommNum is
    // ..." with that space in front. Readers that match lines exactly depend on it.
    const char* format =
        "the %d individual , inter value %lf, intra value %lf, Q value %lf, the distance %lf\n ";
    for (std::FILE* out : {file, console}) {
        std::fprintf(out, format, values.index, chosen.rescaled.first, chosen.rescaled.second,
                     chosen.q, chosen.distance);
    }
    // No measure computed prints as 0.
    const double nmi = values.NMI.value_or(0.0);
    std::fprintf(file, "CommNum is %d\n", values.CommNum);
    // The same four parts are written in either case, but their order depends on the measure type:
    // with ground truth the NMI line comes after the cluster listing, otherwise it comes before
    // cnAve. Merging the branches would change the file's layout.
    if (measureTypeOf(run.request.measureType) == MeasureType::GroundTruth) {
        std::fprintf(file, "cnAve is %f\n", values.cnAve);
        std::fprintf(file, "cnDiff is %f\n", values.cnDiff);
        writeClusterListing(chosen, file);
        std::fprintf(file, "NMI is %f\n", nmi);
    } else {
        std::fprintf(file, "NMI is %f\n", nmi);
        std::fprintf(file, "cnAve is %f\n", values.cnAve);
        std::fprintf(file, "cnDiff is %f\n", values.cnDiff);
        writeClusterListing(chosen, file);
    }
}

void writeReportText(std::FILE* out, const CompletedRun& run, std::FILE* console) {
    const RunRequest& p = run.request;
    const RunResult& result = run.result;
    const std::optional<SelectionType> selection = selectionTypeOf(p.selectionType);
    // A rule given with --select reports its member as the full report does.
    if (selection == SelectionType::MaxDistance || p.select) {
        std::fputs("The parameter: ", out);
        std::fprintf(out, "exit Type:%d, pop size: %d, generations:%d, cross: %f, mutation:%f\n",
                     p.exitType, p.populationSize, p.generationCount, p.crossoverRate,
                     p.mutationRate);
        std::fprintf(out, "the network has %d nodes and %d edges.\n", result.nodeCount,
                     result.edgeCount);
        std::fprintf(out, "the used time: %d \n", static_cast<int>(result.elapsedTicks));
        std::fprintf(out, "the running generation: %d\n", result.generationsRun);
        std::fprintf(out, "the Pearson correlation is %f. \n", result.pearsonAverage);
        std::fputs("\n\n the solutions with max distance: \n ", out);
        // A run without a reported solution still yields a complete report: the header lines stay,
        // and a message takes the place of the solution in the file and on the console.
        if (!result.reported) {
            std::fputs("there are no individual with expected community number!\n", out);
            std::fputs("Error. There are no individual with expected community number!\n", console);
        } else {
            writeReportedSolution(out, run, console);
        }
    } else if (selection == SelectionType::Archive && !p.select) {
        // Each line holds a constant 1, the member's index and its two rescaled values. Member 0
        // with 0.25 and 0.5 gives "1 0 0.250000 0.500000 ". An empty front gives an empty text, as
        // does a selection type outside the list when no rule is given.
        for (std::size_t i = 0; i < result.front.size(); ++i) {
            std::fprintf(out, "%d %d %lf %lf \n", 1, static_cast<int>(i),
                         result.front[i].rescaled.first, result.front[i].rescaled.second);
        }
    }
}

}  // namespace

ReportText composeReport(const CompletedRun& run) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* text = open_memstream(&buffer, &size);
    if (text == nullptr) {
        throw std::bad_alloc();
    }
    char* consoleBuffer = nullptr;
    std::size_t consoleSize = 0;
    std::FILE* consoleText = open_memstream(&consoleBuffer, &consoleSize);
    if (consoleText == nullptr) {
        // The stream must be closed before its buffer is freed, since the stream still uses that
        // memory and sets the pointer on closing.
        std::fclose(text);
        std::free(buffer);
        throw std::bad_alloc();
    }
    writeReportText(text, run, consoleText);
    // open_memstream brings the buffer pointer and the size up to date only on a flush or close,
    // so both streams are closed before the strings are built from them.
    std::fclose(text);
    std::fclose(consoleText);
    ReportText report{std::string(buffer, size), std::string(consoleBuffer, consoleSize)};
    // The buffers were allocated with malloc by open_memstream and belong to the caller; the
    // strings hold copies by now.
    std::free(buffer);
    std::free(consoleBuffer);
    return report;
}

bool writeReport(const std::string& resultFileName, const CompletedRun& run, std::FILE* console) {
    // The text is composed in memory first: the console line must not appear
    // for a file that is then refused.
    const ReportText report = composeReport(run);
    // replaceFile returns a failure when something went wrong, so a value here means the file was
    // not written.
    if (replaceFile({resultFileName, report.file})) {
        return false;
    }
    std::fputs(report.console.c_str(), console);
    return true;
}

}  // namespace commpare
