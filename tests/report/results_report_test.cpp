/*
 * Compares the text that writeReport puts in a result file and on its console stream with exact
 * expected strings. The fixture's write() stores the type numbers in the request, lets
 * computeFinalFigures fill the run's result from a copy of the archive, writes the report into a
 * folder of its own and returns the file's text. Expected texts are put together from three
 * constants, so a change of layout is made there once. The last test calls writeReport directly to
 * check its failures.
 */
#include "report/results_report.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "search/final_figures.h"
#include "support/captured_output.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;
namespace fs = std::filesystem;

// Two triangles 0-1-2 and 3-4-5 joined by 2-3, each edge both ways.
const Network& twoTriangles() {
    // The first list holds offsets into the second: node 2 owns entries 4 to 6, its neighbours 0,
    // 1 and 3. Seven edges stored both ways make 14 entries.
    static const Network network({0, 2, 4, 7, 10, 12, 14},
                                 {1, 2, 0, 2, 0, 1, 3, 2, 4, 5, 3, 5, 3, 4});
    return network;
}

// Gene i names a node in the same community as node i. The objective values are set by hand, not
// computed from the genes, so the tests know them in advance.
Individual member(std::vector<int> genes, double first, double second) {
    Individual x;
    for (int g : genes) {
        x.appendGene(g);
    }
    x.setFirstObjectiveValue(first);
    x.setSecondObjectiveValue(second);
    return x;
}

class ResultsReport : public testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() /
                  ("commpare_report_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // The first member links 3 to 2 and so is one community; the second links 3 to 4 and
        // splits into the two triangles.
        archive_ = {member({1, 0, 1, 2, 3, 4}, 0.0, 1.0), member({1, 0, 1, 4, 3, 4}, 0.5, 0.25)};
        RunRequest& p = run_.request;
        p.exitType = 7;
        p.populationSize = 20;
        p.generationCount = 5;
        p.crossoverRate = 0.8;
        p.mutationRate = 0.2;
        result_.nodeCount = twoTriangles().nodeCount();
        result_.edgeCount = twoTriangles().edgeCount();
        result_.generationsRun = 5;
        result_.elapsedTicks = 42;
        result_.pearsonAverage = -0.5;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The figures of the archive under the given selection and measure, with
    // no reference points: every member lies 10000 from them, so all tie.
    std::string write(int selectionType, int measureType, const Partition& truth = {}) {
        run_.request.selectionType = selectionType;
        run_.request.measureType = measureType;
        std::vector<std::pair<double, double>> raw;
        for (const Individual& x : archive_) {
            raw.emplace_back(x.firstObjectiveValue(), x.secondObjectiveValue());
        }
        // Captured apart from console_, so that the tests see there just what writeReport prints.
        CapturedOutput selectionMessages;
        std::vector<Individual> archive = archive_;  // the figures spend their archive
        SearchSettings settings;
        settings.selection = selectionTypeOf(selectionType);
        settings.measure = measureTypeOf(measureType);
        computeFinalFigures(result_, archive, raw, twoTriangles(), {}, truth, settings,
                            selectionMessages.file());
        const std::string name = (folder_ / "net.txt_16_17_result.txt").string();
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which this function
        // cannot do.
        EXPECT_TRUE(writeReport(name, run_, console_.file()));
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    std::vector<Individual> archive_;
    CompletedRun run_;
    // An alias into run_: what SetUp and the figures store here is what writeReport finds in run_.
    RunResult& result_ = run_.result;
    CapturedOutput console_;
};

const char* kHeader =
    "The parameter: exit Type:7, pop size: 20, generations:5, cross: 0.800000, "
    "mutation:0.200000\n"
    "the network has 6 nodes and 14 edges.\n"
    "the used time: 42 \n"
    "the running generation: 5\n"
    "the Pearson correlation is -0.500000. \n"
    "\n\n the solutions with max distance: \n ";

// Q follows from the network: 6 of 7 edges lie inside, 0.857143, less (7/14)^2 for each triangle,
// gives 0.357143.
const char* kSolution =
    "the 1 individual , inter value 0.500000, intra value 0.250000, Q value 0.357143, the "
    "distance 10000.000000\n ";

const char* kListing =
    "1 0 1 4 3 4 \n"
    "there are 2 clusters, the Q value is 0.357143, the interEdge is 0.500000, intraEdge is "
    "0.250000.\n"
    "0-1-2-\n"
    "3-4-5-\n";

// The truth equals the two triangles, hence NMI 1; cnAve is 6 nodes over 2 communities.
TEST_F(ResultsReport, MaxDistanceLayoutPutsNmiLastForGroundTruth) {
    const Partition truth{{{0, 1, 2}}, {{3, 4, 5}}};
    EXPECT_EQ(write(2, 0, truth), std::string(kHeader) + kSolution +
                                      "CommNum is 2\ncnAve is 3.000000\ncnDiff is 0.000000\n" +
                                      kListing + "NMI is 1.000000\n");
    EXPECT_EQ(console_.text(), kSolution);
}

TEST_F(ResultsReport, OtherMeasuresPutNmiAfterTheCommunityCount) {
    const std::string expectedTail =
        std::string(kSolution) +
        "CommNum is 2\nNMI is 0.000000\ncnAve is 3.000000\ncnDiff is 0.000000\n" + kListing;
    for (int measure : {1, 5, -1}) {
        EXPECT_EQ(write(2, measure), kHeader + expectedTail) << measure;
    }
}

TEST_F(ResultsReport, EmptySelectionSaysSoInFileAndConsole) {
    archive_.clear();
    EXPECT_EQ(write(2, 0),
              std::string(kHeader) + "there are no individual with expected community number!\n");
    EXPECT_EQ(console_.text(), "Error. There are no individual with expected community number!\n");
}

// Type 0 goes first so that the next write has a file with content to empty.
TEST_F(ResultsReport, ArchiveListingAndEmptyFileForOtherSelections) {
    EXPECT_EQ(write(0, 0), "1 0 0.000000 1.000000 \n1 1 0.500000 0.250000 \n");
    EXPECT_EQ(write(1, 0), "");  // an existing file is emptied
    EXPECT_EQ(write(3, 0), "");
    EXPECT_EQ(console_.text(), "");
}

TEST_F(ResultsReport, UnwritableFileWritesNothingAndKeepsAnEarlierFile) {
    EXPECT_FALSE(writeReport((folder_ / "missing" / "r.txt").string(), run_, console_.file()));
    const fs::path earlier = folder_ / "kept.txt";
    std::ofstream(earlier) << "earlier results\n";
    // Without write permission on the folder no file can be created or renamed in it, though the
    // earlier one stays readable.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    const bool written = writeReport(earlier.string(), run_, console_.file());
    // Restored before the checks, since TearDown could not delete the folder's contents otherwise.
    fs::permissions(folder_, fs::perms::owner_all);
    if (::geteuid() != 0) {  // root writes anywhere
        EXPECT_FALSE(written);
        std::ifstream in(earlier);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "earlier results\n");
        // No temporary is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(console_.text(), "");
}

}  // namespace
}  // namespace commpare
