// Whole runs on the karate club example: what the console shows, the results
// file line by line for each selection type, the reported modularity and NMI
// against plain computations, the archive's non-dominance, and seeding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "karate_runs.h"
#include "plain_reference.h"
#include "report_text.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

// Runs the tool on the karate club network and checks exit status, console, results file and JSON,
// then what the seed and the types change. Text readers split the output into fields, and
// modularity, NMI and community sizes are worked out again from the listed genes or communities.
// One fixture varies selection and measure type, another keeps selection type 2 for its detailed
// report, and the seeding tests compare whole runs with each other. Computed figures are printed
// with six decimals before they are compared with the text.
struct KarateCase {
    int selectionType;
    int measureType;
};

// Makes a failing case readable in the GoogleTest output instead of a dump of its bytes.
void PrintTo(const KarateCase& c, std::ostream* os) {
    *os << "selection " << c.selectionType << ", measure " << c.measureType;
}

// The suffix must differ for each case and contain no spaces or punctuation; {0, 2} gives
// Selection0Measure2.
std::string caseName(const ::testing::TestParamInfo<KarateCase>& info) {
    return "Selection" + std::to_string(info.param.selectionType) + "Measure" +
           std::to_string(info.param.measureType);
}

class KarateRunTest : public ::testing::TestWithParam<KarateCase> {
  protected:
    const KarateRun& run() const {
        return karateRun(GetParam().selectionType, GetParam().measureType);
    }
};

INSTANTIATE_TEST_SUITE_P(SelectionAndMeasure, KarateRunTest,
                         ::testing::Values(KarateCase{0, 0}, KarateCase{0, 2}, KarateCase{1, 0},
                                           KarateCase{1, 2}, KarateCase{2, 0}, KarateCase{2, 2}),
                         caseName);

TEST_P(KarateRunTest, ExitsCleanlyAndWritesTheResultsAndJsonBesideTheNetwork) {
    const KarateRun& r = run();
    ASSERT_TRUE(r.outcome.exitedWith(0)) << r.outcome.describe();
    // The 128-node layouts of measure type 2 do not fit the 34-node club.
    const std::string layoutWarning =
        "commpare: warning: measure type 2 compares with a fixed layout of the 128-node "
        "four-group benchmark, but the network has 34 nodes; use 0 with a ground-truth file\n";
    // Standard error is compared whole, so any further message fails the test, as does the layout
    // warning under measure type 0.
    EXPECT_EQ(r.outcome.err,
              "seed: 7\n" + (GetParam().measureType == 2 ? layoutWarning : std::string()));
    // Three input files and two outputs: the exact list also catches temporary files left behind.
    EXPECT_EQ(r.box->fileNames(), (std::vector<std::string>{
                                      "community.txt", "karate.txt", "karate.txt_16_17_result.json",
                                      "karate.txt_16_17_result.txt", "reference.txt"}));
}

TEST_P(KarateRunTest, ConsoleListsTheNetworkTheGenerationsAndTheNormalisedArchive) {
    const KarateRun& r = run();
    const ConsoleText console = readConsole(r.outcome.out);
    // Each of the club's 78 friendships is listed from both ends, which makes 156 entries.
    EXPECT_EQ(console.edgeCount, 156);
    EXPECT_EQ(console.nodeCount, 34);
    EXPECT_EQ(console.pairs, karateNetwork().pairs) << "the listing repeats the file, 0-based";
    EXPECT_EQ(console.generationLines, 5);
    EXPECT_GE(console.normalized.size(), 1u);
    EXPECT_LE(console.normalized.size(), 20u) << "archive size 20";

    if (GetParam().selectionType == 2) {
        // The chosen solution's line closes the console, ending in "\n ".
        ASSERT_TRUE(console.rest.ends_with("\n ")) << console.rest;
        SolutionLine solution;
        // The last two characters are cut off so that the reader gets the solution line alone. The
        // check above guarantees that there are two to cut.
        EXPECT_TRUE(readSolutionLine(console.rest.substr(0, console.rest.size() - 2), solution))
            << console.rest;
    } else {
        EXPECT_EQ(console.rest, "") << "nothing follows the archive listing";
    }
}

TEST_P(KarateRunTest, ResultsFileFollowsTheLayoutOfItsSelectionType) {
    const KarateRun& r = run();
    const ConsoleText console = readConsole(r.outcome.out);
    if (GetParam().selectionType == 1) {
        EXPECT_EQ(r.results, "") << "selection type 1 leaves the file empty";
    } else if (GetParam().selectionType == 0) {
        // "1 i v1 v2 " per archive member, the values as the console shows them.
        std::string expected;
        for (std::size_t i = 0; i < console.normalized.size(); ++i) {
            // Turns the console's "0.000000, 1.000000" into the file's form; as member 0 it
            // becomes "1 0 0.000000 1.000000 " with a space before the line end.
            std::string values = console.normalized[i];
            values.replace(values.find(", "), 2, " ");
            expected += "1 " + std::to_string(i) + " " + values + " \n";
        }
        EXPECT_EQ(r.results, expected);
    } else {
        // Read line by line, by its own test suite below.
        EXPECT_TRUE(r.results.starts_with("The parameter: ")) << r.results;
    }
}

// Selection type 2 reports one solution in full; measure types 0 and 2 place
// its NMI differently.
class KarateReportTest : public ::testing::TestWithParam<int> {
  protected:
    int measureType() const { return GetParam(); }
    const KarateRun& run() const { return karateRun(2, measureType()); }
    // Parses the results anew at each call, so a test keeps the report in a local variable.
    MaxDistanceReport report() const { return readMaxDistanceReport(run().results, measureType()); }
};

INSTANTIATE_TEST_SUITE_P(Measure, KarateReportTest, ::testing::Values(0, 2));

TEST_P(KarateReportTest, FixedLinesSolutionAndClusterListingAreInPlace) {
    const ConsoleText console = readConsole(run().outcome.out);
    // The new variable already hides the method of the same name in its own initialiser, so the
    // call needs this->.
    const MaxDistanceReport report = this->report();
    EXPECT_EQ(report.parameterLine,
              "exit Type:1, pop size: 20, generations:5, cross: 0.800000, mutation:0.200000");
    EXPECT_EQ(report.nodeCount, 34);
    EXPECT_EQ(report.edgeCount, 156);
    // The time depends on the machine, so only its sign can be checked.
    EXPECT_GE(report.usedTime, 0);
    EXPECT_EQ(report.generationsRun, 5);
    // The same solution line on the console and in the file.
    EXPECT_EQ(console.rest,
              "the " + std::to_string(report.solution.index) + " individual , inter value " +
                  report.solution.inter + ", intra value " + report.solution.intra + ", Q value " +
                  report.solution.q + ", the distance " + report.solution.distance + "\n ");
    // Both bounds are checked before the index is used; the lower one comes first because the cast
    // would turn a negative index into a huge one.
    ASSERT_GE(report.solution.index, 0);
    ASSERT_LT(static_cast<std::size_t>(report.solution.index), console.normalized.size());
    EXPECT_EQ(console.normalized[report.solution.index],
              report.solution.inter + ", " + report.solution.intra)
        << "the solution's values are its normalised ones";

    // The cluster listing repeats the solution's figures.
    EXPECT_EQ(report.clusterCount, report.commNum);
    EXPECT_EQ(report.listedQ, report.solution.q);
    EXPECT_EQ(report.listedInter, report.solution.inter);
    EXPECT_EQ(report.listedIntra, report.solution.intra);
    ASSERT_EQ(report.genes.size(), 34u);
    const auto& pairs = karateNetwork().pairs;
    for (int i = 0; i < 34; ++i) {
        const int g = report.genes[i];
        // The pair is looked up as (node, gene). That direction is enough, because the file lists
        // each edge both ways.
        const bool isNeighbour =
            std::find(pairs.begin(), pairs.end(), std::pair{i, g}) != pairs.end();
        // A gene may also name its own node, which then adds no link.
        EXPECT_TRUE(g == i || isNeighbour) << "gene " << i << " links to " << g;
    }
    // Communities: the connected groups of the gene links, ordered by their
    // smallest node, each ascending; every node exactly once.
    EXPECT_EQ(report.communities, communitiesOfGenes(report.genes));
}

TEST_P(KarateReportTest, CommunitySizeFiguresAreMeanAndSpreadOfTheListedCommunities) {
    const MaxDistanceReport report = this->report();
    const Groups decoded = communitiesOfGenes(report.genes);
    // Mean n / k and the population standard deviation.
    const double k = static_cast<double>(decoded.size());
    // Each of the 34 nodes is in exactly one community, so the sizes add up to 34 whatever the
    // split.
    const double mean = 34.0 / k;
    double squares = 0.0;
    for (const auto& c : decoded) {
        const double d = static_cast<double>(c.size()) - mean;
        squares += d * d;
    }
    EXPECT_EQ(report.cnAve, printed("%f", mean));
    // The squares are divided by k, not k - 1. Sizes 10 and 24 would give mean 17, squares 49 + 49
    // = 98 and a spread of sqrt(98 / 2) = 7.
    EXPECT_EQ(report.cnDiff, printed("%f", std::sqrt(squares / k)));
}

TEST_P(KarateReportTest, ReportedModularityIsThatOfTheListedGenes) {
    const MaxDistanceReport report = this->report();
    // The communities are decoded from the genes here, not taken from the tool's listing, so an
    // error in its decoding would show up in Q as well.
    const Groups decoded = communitiesOfGenes(report.genes);
    EXPECT_EQ(report.solution.q,
              printed("%lf", plainModularity(karateNetwork().adjacency, decoded)));
}

TEST_P(KarateReportTest, ReportedNmiIsThatOfTheListedCommunities) {
    const MaxDistanceReport report = this->report();
    // Measure type 0 compares with the ground truth that comes with the network, type 2 with a
    // fixed layout that does not depend on it.
    const ReferenceLayout reference =
        measureType() == 0 ? groundTruthLayout(karateNetwork().groundTruth, 34) : twoHalvesLayout();
    EXPECT_EQ(report.nmi, printed("%f", plainNmi(reference, report.communities, 34)));
}

TEST_P(KarateRunTest, ArchiveIsMutuallyNonDominatedInRawValues) {
    const nlohmann::json document = parsedJson(run());
    ASSERT_TRUE(document.contains("archive"));
    const auto& archive = document["archive"];
    ASSERT_FALSE(archive.empty());
    for (std::size_t i = 0; i < archive.size(); ++i) {
        for (std::size_t j = 0; j < archive.size(); ++j) {
            const double ai = archive[i]["raw"][0];
            const double bi = archive[i]["raw"][1];
            const double aj = archive[j]["raw"][0];
            const double bj = archive[j]["raw"][1];
            // Only being lower in both values counts as dominating here. Equal values pass, so
            // duplicates are allowed and i == j needs no exception. (0, 1) and (1/7, 0.5) pass
            // too, each being lower in one value.
            EXPECT_FALSE(ai < aj && bi < bj) << "member " << i << " dominates member " << j;
        }
    }
}

// The selection and measure types act only after the search: one seed gives
// one archive whatever they are.
TEST(KarateSeeding, SelectionAndMeasureTypesDoNotChangeTheSearch) {
    const ConsoleText first = readConsole(karateRun(2, 0).outcome.out);
    // The first element names the pair type, so the others can be plain braces. The pair (2, 0) is
    // absent because it is the baseline.
    for (const auto& [selection, measure] : {std::pair{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 2}}) {
        EXPECT_EQ(readConsole(karateRun(selection, measure).outcome.out).normalized,
                  first.normalized)
            << "selection " << selection << ", measure " << measure;
    }
}

// Removes the one line that depends on the clock.
std::string withoutUsedTime(const std::string& results) {
    std::string kept;
    // The lines are joined again with a line end after each one, so filtered text should be
    // compared with text filtered the same way.
    for (const std::string& line : splitLines(results)) {
        if (!line.starts_with("the used time: ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

TEST(KarateSeeding, SameSeedRepeatsEveryOutputButTheClock) {
    const KarateRun& first = karateRun(2, 0);
    // A separate run with the seed given explicitly, to set against the one from karateRun.
    const auto second = runKarate(2, 0, "7");
    ASSERT_TRUE(second->outcome.exitedWith(0)) << second->outcome.describe();
    EXPECT_EQ(second->outcome.out, first.outcome.out);
    EXPECT_EQ(second->outcome.err, first.outcome.err);
    // Shows that the filter really removes something; if the clock line were worded differently,
    // the comparison below would depend on timing.
    EXPECT_NE(withoutUsedTime(first.results), first.results) << "the clock line is there";
    EXPECT_EQ(withoutUsedTime(second->results), withoutUsedTime(first.results));
    nlohmann::json a = parsedJson(first);
    nlohmann::json b = parsedJson(*second);
    // Erasing a key that is not there does nothing and reports nothing, so its presence is checked
    // first.
    ASSERT_TRUE(a.contains("elapsedMs"));
    ASSERT_TRUE(b.contains("elapsedMs"));
    // The clock, and the digest of the text file that holds it.
    for (nlohmann::json* document : {&a, &b}) {
        document->erase("elapsedMs");
        document->erase("resultsText");
    }
    EXPECT_EQ(a, b);
}

TEST(KarateSeeding, TwoFixedSeedsGiveDifferentArchives) {
    // Seeds 7 and 8 were checked to lead to different fronts.
    const KarateRun& seven = karateRun(2, 0, "7");
    const KarateRun& eight = karateRun(2, 0, "8");
    ASSERT_TRUE(eight.outcome.exitedWith(0)) << eight.outcome.describe();
    // Measure type 0 gives no layout warning, so the seed line is all there is.
    EXPECT_EQ(eight.outcome.err, "seed: 8\n");
    const nlohmann::json sevenJson = parsedJson(seven);
    const nlohmann::json eightJson = parsedJson(eight);
    nlohmann::json rawSeven = nlohmann::json::array();
    nlohmann::json rawEight = nlohmann::json::array();
    for (const auto& member : sevenJson["archive"]) {
        // Only the raw values are collected, in archive order, so a difference in Q or NMI alone
        // would not count.
        rawSeven.push_back(member["raw"]);
    }
    for (const auto& member : eightJson["archive"]) {
        rawEight.push_back(member["raw"]);
    }
    // An empty archive on one side would also differ from the other and let the test pass for the
    // wrong reason.
    ASSERT_FALSE(rawSeven.empty());
    ASSERT_FALSE(rawEight.empty());
    EXPECT_NE(rawSeven, rawEight);
    // The console values are rescaled, so they are compared separately from the raw ones.
    EXPECT_NE(readConsole(seven.outcome.out).normalized, readConsole(eight.outcome.out).normalized);
}

}  // namespace
}  // namespace commpare::e2e
