// Whole runs at the edges: no generation asked for, no population, a results
// file left from before, no NMI measure, no ground-truth file.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "karate_runs.h"
#include "plain_reference.h"
#include "report_text.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

using nlohmann::json;


json readJson(const Sandbox& box, const RunArguments& args) {
    json document = json::parse(box.read(args.jsonFileName()), nullptr, false);
    if (document.is_discarded()) {
        ADD_FAILURE() << "the JSON summary does not parse";
    }
    return document;
}

// A count of 0 still runs one generation; the correlation sum is divided by
// 0.0, which printf writes as an infinity or not-a-number, and JSON as null.
TEST(EdgeRuns, GenerationCountZeroRunsOneGenerationAndDividesTheCorrelationByZero) {
    const auto box = karateSandbox();
    RunArguments args;
    args.generationCount = "0";
    args.populationSize = "10";
    const RunOutcome outcome = box->run(args.list(), seeded("3"));
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    EXPECT_EQ(readConsole(outcome.out).generationLines, 1);

    const MaxDistanceReport report = readMaxDistanceReport(box->read(args.resultFileName()), 0);
    EXPECT_EQ(report.parameterLine,
              "exit Type:1, pop size: 10, generations:0, cross: 0.800000, mutation:0.200000");
    EXPECT_EQ(report.generationsRun, 1);
    const std::set<std::string> nonFinite = {"inf", "-inf", "nan", "-nan"};
    EXPECT_TRUE(nonFinite.contains(report.pearson)) << report.pearson;

    const json document = readJson(*box, args);
    EXPECT_EQ(document["generationsRun"], 1);
    EXPECT_TRUE(document["pearsonAverage"].is_null());
}

// With no population the archive stays empty: generation lines with nothing
// in them, an empty normalised listing, a zero correlation, and the report's
// two messages in place of a solution.
TEST(EdgeRuns, PopulationZeroReportsThatNoSolutionExists) {
    const auto box = karateSandbox();
    RunArguments args;
    args.populationSize = "0";
    args.generationCount = "3";
    const RunOutcome outcome = box->run(args.list(), seeded("3"));
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    const ConsoleText console = readConsole(outcome.out);
    EXPECT_EQ(console.generationLines, 3);
    EXPECT_TRUE(console.normalized.empty());
    EXPECT_EQ(console.rest, "Error. There are no individual with expected community number!\n");

    EXPECT_EQ(maskUsedTime(box->read(args.resultFileName())),
              "The parameter: exit Type:1, pop size: 0, generations:3, cross: 0.800000, "
              "mutation:0.200000\n"
              "the network has 34 nodes and 156 edges.\n"
              "the used time: * \n"
              "the running generation: 3\n"
              "the Pearson correlation is 0.000000. \n"
              "\n\n the solutions with max distance: \n "
              "there are no individual with expected community number!\n");

    const json document = readJson(*box, args);
    EXPECT_EQ(document["archive"], json::array());
    EXPECT_EQ(document["selection"]["indices"], json::array());
    EXPECT_TRUE(document["reported"].is_null());
    EXPECT_EQ(document["pearsonAverage"], 0.0);
}

// The results file is opened "w+": whatever it held is gone.
class ExistingResultsTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Selection, ExistingResultsTest, ::testing::Values(0, 1));

TEST_P(ExistingResultsTest, ExistingResultsFileIsEmptiedFirst) {
    const auto box = karateSandbox();
    RunArguments args;
    args.selectionType = std::to_string(GetParam());
    // Longer than anything the run writes, so a left-over tail would show.
    box->write(args.resultFileName(), std::string(100000, 'x') + "\nold results\n");
    const RunOutcome outcome = box->run(args.list(), seeded("3"));
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    const std::string results = box->read(args.resultFileName());
    if (GetParam() == 1) {
        EXPECT_EQ(results, "");
    } else {
        const ConsoleText console = readConsole(outcome.out);
        ASSERT_FALSE(console.normalized.empty());
        EXPECT_EQ(splitLines(results).size(), console.normalized.size());
        EXPECT_EQ(results.find('x'), std::string::npos);
        EXPECT_EQ(results.find("old results"), std::string::npos);
    }
}

// Measure type 1, and any type outside 0..4, computes no NMI: the line reads
// 0 and stands where the non-ground-truth measures put it; JSON has no NMI.
class NoMeasureTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Measure, NoMeasureTest, ::testing::Values(1, 7, -1));

TEST_P(NoMeasureTest, NmiLineReadsZero) {
    const auto box = karateSandbox();
    RunArguments args;
    args.measureType = std::to_string(GetParam());
    const RunOutcome outcome = box->run(args.list(), seeded("3"));
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    const std::string results = box->read(args.resultFileName());
    const std::vector<std::string> lines = splitLines(results);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[10], "NMI is 0.000000");
    EXPECT_EQ(readMaxDistanceReport(results, GetParam()).nmi, "0.000000");

    const json document = readJson(*box, args);
    EXPECT_TRUE(document["reported"]["NMI"].is_null());
    for (const json& member : document["archive"]) {
        EXPECT_FALSE(member.contains("NMI"));
    }
}

// Without "community.txt" the NMI is taken against an empty ground truth,
// H_A = 0 and I = 0: 0 for a solution of several communities, 0/0 for one
// community (null in JSON). Standard error names the missing file.
TEST(EdgeRuns, MissingGroundTruthWarnsAndComputesAgainstNothing) {
    const auto box = karateSandbox();
    std::filesystem::remove(box->file("community.txt"));
    RunArguments args;
    const RunOutcome outcome = box->run(args.list(), seeded("7"));
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    EXPECT_TRUE(outcome.err.starts_with("seed: 7\n")) << outcome.err;
    EXPECT_NE(outcome.err.find("community.txt"), std::string::npos) << outcome.err;

    const MaxDistanceReport report = readMaxDistanceReport(box->read(args.resultFileName()), 0);
    EXPECT_EQ(report.nmi, printed("%f", plainNmi(ReferenceLayout{}, report.communities, 34)));

    const json document = readJson(*box, args);
    bool singleCommunitySeen = false;
    for (const json& member : document["archive"]) {
        if (member["communities"] == 1) {
            singleCommunitySeen = true;
            EXPECT_TRUE(member["NMI"].is_null()) << member;
        } else {
            EXPECT_EQ(member["NMI"], 0.0) << member;
        }
    }
    EXPECT_TRUE(singleCommunitySeen) << "seed 7 keeps the one-community solution";
}

}  // namespace
}  // namespace commpare::e2e
