#include "report/results_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/captured_output.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;
namespace fs = std::filesystem;

// Two triangles 0-1-2 and 3-4-5 joined by 2-3, each edge both ways.
const Network& twoTriangles() {
    static const Network network({0, 2, 4, 7, 10, 12, 14},
                                 {1, 2, 0, 2, 0, 1, 3, 2, 4, 5, 3, 5, 3, 4});
    return network;
}

Individual member(std::vector<int> genes, double first, double second, double distance) {
    Individual x;
    for (int g : genes) {
        x.appendGene(g);
    }
    x.setFirstObjectiveValue(first);
    x.setSecondObjectiveValue(second);
    x.setDistance(distance);
    return x;
}

class ResultsReport : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("commpare_report_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        archive_ = {member({1, 0, 1, 2, 3, 4}, 0.0, 1.0, 0.25),
                    member({1, 0, 1, 4, 3, 4}, 0.5, 0.25, 0.5)};
        input_.exitType = 7;
        input_.populationSize = 20;
        input_.generationCount = 5;
        input_.crossoverRate = 0.8;
        input_.mutationRate = 0.2;
        input_.network = &twoTriangles();
        input_.archive = &archive_;
        input_.generationsRun = 5;
        input_.elapsedTicks = 42;
        input_.pearsonAverage = -0.5;
        input_.groundTruthFile = (folder_ / "community.txt").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write(int selectionType, int measureType, const SolutionList* list) {
        input_.selectionType = selectionType;
        input_.measureType = measureType;
        input_.maxDistanceSolutions = list;
        const std::string name = (folder_ / "net.txt_16_17_result.txt").string();
        values_ = writeReport(name, input_, console_.file());
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    std::vector<Individual> archive_;
    ReportInput input_;
    CapturedOutput console_;
    std::optional<ReportValues> values_;
};

const char* kHeader =
    "The parameter: exit Type:7, pop size: 20, generations:5, cross: 0.800000, "
    "mutation:0.200000\n"
    "the network has 6 nodes and 14 edges.\n"
    "the used time: 42 \n"
    "the running generation: 5\n"
    "the Pearson correlation is -0.500000. \n"
    "\n\n the solutions with max distance: \n ";

const char* kSolution =
    "the 1 individual , inter value 0.500000, intra value 0.250000, Q value 0.357143, the "
    "distance 0.500000\n ";

const char* kListing =
    "1 0 1 4 3 4 \n"
    "there are 2 clusters, the Q value is 0.357143, the interEdge is 0.500000, intraEdge is "
    "0.250000.\n"
    "0-1-2-\n"
    "3-4-5-\n";

TEST_F(ResultsReport, MaxDistanceLayoutPutsNmiLastForGroundTruth) {
    std::ofstream(folder_ / "community.txt") << "1\t1\n2\t1\n3\t1\n4\t2\n5\t2\n6\t2\n";
    const SolutionList list{{0, 1}};
    EXPECT_EQ(write(2, 0, &list), std::string(kHeader) + kSolution +
                                      "CommNum is 2\ncnAve is 3.000000\ncnDiff is 0.000000\n" +
                                      kListing + "NMI is 1.000000\n");
    EXPECT_EQ(console_.text(), kSolution);
    ASSERT_TRUE(values_);
    EXPECT_EQ(values_->chosenIndex, 1);
    EXPECT_EQ(values_->CommNum, 2);
    EXPECT_DOUBLE_EQ(*values_->NMI, 1.0);
}

TEST_F(ResultsReport, OtherMeasuresPutNmiAfterTheCommunityCount) {
    const SolutionList list{{1}};
    const std::string expectedTail =
        std::string(kSolution) +
        "CommNum is 2\nNMI is 0.000000\ncnAve is 3.000000\ncnDiff is 0.000000\n" + kListing;
    for (int measure : {1, 5, -1}) {
        EXPECT_EQ(write(2, measure, &list), kHeader + expectedTail) << measure;
        EXPECT_FALSE(values_->NMI.has_value());
    }
}

TEST_F(ResultsReport, EqualModularityKeepsTheEarlierListedMember) {
    archive_[0] = archive_[1];
    archive_[0].setDistance(0.75);
    const SolutionList list{{0, 1}};
    write(2, 1, &list);
    EXPECT_EQ(values_->chosenIndex, 0);
}

TEST_F(ResultsReport, EmptySelectionSaysSoInFileAndConsole) {
    const SolutionList empty;
    EXPECT_EQ(write(2, 0, &empty),
              std::string(kHeader) + "there are no individual with expected community number!\n");
    EXPECT_EQ(console_.text(), "Error. There are no individual with expected community number!\n");
}

TEST_F(ResultsReport, ArchiveListingAndEmptyFileForOtherSelections) {
    EXPECT_EQ(write(0, 0, nullptr), "1 0 0.000000 1.000000 \n1 1 0.500000 0.250000 \n");
    EXPECT_EQ(write(1, 0, nullptr), "");  // an existing file is emptied
    EXPECT_EQ(write(3, 0, nullptr), "");
    EXPECT_EQ(console_.text(), "");
}

TEST_F(ResultsReport, UnopenableFileWritesNothing) {
    input_.selectionType = 0;
    EXPECT_FALSE(writeReport((folder_ / "missing" / "r.txt").string(), input_, console_.file()));
    EXPECT_EQ(console_.text(), "");
}

}  // namespace
}  // namespace commpare
