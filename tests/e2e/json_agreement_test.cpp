// The JSON summary beside the results file: it parses, and every figure it
// shares with the console and the results file agrees at the printed
// precision.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "karate_runs.h"
#include "plain_reference.h"
#include "report/sha256.h"
#include "report_text.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

using nlohmann::json;

// Checks the JSON summary of karate club runs against the console text and the results file of the
// same run. Each test takes a run by its selection and measure type, parses the JSON and sets it
// beside what the text readers extract. One fixture covers arguments, archive and selected indices
// over a mix of both types; the other keeps selection type 2, the one whose reported entry is
// filled. Figures that the text holds rounded are compared as printed strings, while values within
// the JSON are compared as numbers.
struct JsonCase {
    int selectionType;
    int measureType;
};

// GoogleTest finds this by argument lookup and uses it in failure messages; without it the
// parameter would be shown as raw bytes.
void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << "selection " << c.selectionType << ", measure " << c.measureType;
}

// Test name suffixes must be unique and free of spaces and punctuation, so the two numbers are
// joined by words: {2, 1} becomes Selection2Measure1.
std::string caseName(const ::testing::TestParamInfo<JsonCase>& info) {
    return "Selection" + std::to_string(info.param.selectionType) + "Measure" +
           std::to_string(info.param.measureType);
}

class JsonAgreementTest : public ::testing::TestWithParam<JsonCase> {
  protected:
    const KarateRun& run() const {
        return karateRun(GetParam().selectionType, GetParam().measureType);
    }
    // Measure type 1 computes no NMI, so its archive members must lack the key altogether.
    bool computesNmi() const { return GetParam().measureType == 0 || GetParam().measureType == 2; }
};

// Selection type 2 appears with all three measure types because only there is a solution reported;
// types 0 and 1 get one case each.
INSTANTIATE_TEST_SUITE_P(SelectionAndMeasure, JsonAgreementTest,
                         ::testing::Values(JsonCase{0, 0}, JsonCase{1, 2}, JsonCase{2, 0},
                                           JsonCase{2, 1}, JsonCase{2, 2}),
                         caseName);

TEST_P(JsonAgreementTest, HoldsTheSeedTheArgumentsAndTheRunFigures) {
    const KarateRun& r = run();
    const json document = parsedJson(r);
    // Reading a key from something that is not an object would throw, so the test stops here
    // first.
    ASSERT_TRUE(document.is_object());
    EXPECT_TRUE(document["version"].is_string());
    EXPECT_FALSE(document["version"].get<std::string>().empty());
    // The seed the tool announced on standard error.
    ASSERT_TRUE(r.outcome.err.starts_with("seed: ")) << r.outcome.err;
    // The six characters of "seed: " are skipped; stoll then stops at the line end, so a warning
    // on the next line does no harm.
    EXPECT_EQ(document["seed"].get<long long>(), std::stoll(r.outcome.err.substr(6)));

    // The objects are compared whole: a missing key or an extra one fails just as a wrong value
    // does.
    const json expectedArguments = {{"exitType", 1},
                                    {"archiveSize", 20},
                                    {"populationSize", 20},
                                    {"generationCount", 5},
                                    {"crossoverRate", 0.8},
                                    {"mutationRate", 0.2},
                                    {"networkFile", "karate.txt"},
                                    {"referenceFile", "reference.txt"},
                                    {"measureType", GetParam().measureType},
                                    {"selectionType", GetParam().selectionType},
                                    {"networkCount", 1},
                                    {"firstObjective", 16},
                                    {"secondObjective", 17}};
    EXPECT_EQ(document["arguments"], expectedArguments);

    const ConsoleText console = readConsole(r.outcome.out);
    EXPECT_EQ(document["network"]["nodeCount"].get<int>(), console.nodeCount);
    EXPECT_EQ(document["network"]["edgeCount"].get<int>(), console.edgeCount);
    EXPECT_EQ(document["generationsRun"].get<int>(), console.generationLines);
    EXPECT_TRUE(document["elapsedMs"].is_number_integer());
    EXPECT_TRUE(document["pearsonAverage"].is_number());
    EXPECT_EQ(document["selection"]["type"].get<int>(), GetParam().selectionType);
}

TEST_P(JsonAgreementTest, ArchiveMembersMatchTheNormalisedListingInOrder) {
    const json document = parsedJson(run());
    const ConsoleText console = readConsole(run().outcome.out);
    const json& archive = document["archive"];
    // Needed before the loop below, which uses one index for both lists.
    ASSERT_EQ(archive.size(), console.normalized.size());

    // Raw values rescaled by the spans of the whole archive give the rescaled
    // ones (both spans here are far above the 0.001 limit).
    double low[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    // The lowest double there is, so the first member replaces both the low and the high marks.
    double high[2] = {-low[0], -low[1]};
    for (const json& member : archive) {
        for (int k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], member["raw"][k].get<double>());
            high[k] = std::max(high[k], member["raw"][k].get<double>());
        }
    }
    // These also keep the divisor of the rescaling formula below away from zero.
    ASSERT_GT(high[0] - low[0], 0.001);
    ASSERT_GT(high[1] - low[1], 0.001);

    for (std::size_t i = 0; i < archive.size(); ++i) {
        const json& member = archive[i];
        EXPECT_EQ(member["index"].get<std::size_t>(), i);
        const double first = member["rescaled"][0];
        const double second = member["rescaled"][1];
        // The console shows only six decimals, so the JSON values are printed the same way and
        // compared as text, for example "0.000000, 1.000000".
        EXPECT_EQ(printed("%lf", first) + ", " + printed("%lf", second), console.normalized[i])
            << "member " << i;
        // The member with the lowest raw value comes out as 0 and the one with the highest as 1.
        // With raw values 0 and 1/7, the second gives (1/7 - 0) / (1/7 - 0) = 1.
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(member["rescaled"][k].get<double>(),
                             (member["raw"][k].get<double>() - low[k]) / (high[k] - low[k]))
                << "member " << i << " value " << k;
        }
        EXPECT_GE(member["communities"].get<int>(), 1);
        EXPECT_TRUE(member["Q"].is_number());
        EXPECT_EQ(member.contains("NMI"), computesNmi()) << "member " << i;
    }
}

// Every member says whether another partition weakly dominates it and which
// earlier member has its partition; the members that are neither form a
// front of distinct points that reaches every other member.
TEST_P(JsonAgreementTest, MarksDuplicatesAndDominatedMembers) {
    const json document = parsedJson(run());
    const json& archive = document["archive"];
    // Lower is better for both values. Equal values count as no worse, so the relation holds both
    // ways between two members at the same point.
    auto noWorse = [&](std::size_t a, std::size_t b) {
        return archive[a]["raw"][0].get<double>() <= archive[b]["raw"][0].get<double>() &&
               archive[a]["raw"][1].get<double>() <= archive[b]["raw"][1].get<double>();
    };
    std::vector<std::size_t> front;
    for (std::size_t i = 0; i < archive.size(); ++i) {
        const json& member = archive[i];
        ASSERT_TRUE(member["dominated"].is_boolean()) << "member " << i;
        // The archive is const here, and a const json object must not be asked for a key it lacks,
        // hence the check before the read.
        ASSERT_TRUE(member.contains("duplicateOf")) << "member " << i;
        if (!member["duplicateOf"].is_null()) {
            const std::size_t original = member["duplicateOf"];
            // Pointing backwards also proves that the index is within the archive before it is
            // used.
            ASSERT_LT(original, i);
            const json& first = archive[original];
            // A duplicate must name the first member with its partition directly, not another
            // duplicate.
            EXPECT_TRUE(first["duplicateOf"].is_null()) << "member " << i;
            for (const char* key : {"raw", "Q", "communities", "dominated"}) {
                EXPECT_EQ(member[key], first[key]) << "member " << i << " " << key;
            }
        } else if (!member["dominated"].get<bool>()) {
            // Duplicates stay out even when nothing dominates them: they share the point of their
            // original, and the pairwise check below would fail on the two.
            front.push_back(i);
        }
    }
    // With an empty front the pairwise loop would pass without checking anything.
    ASSERT_FALSE(front.empty());
    for (std::size_t a : front) {
        for (std::size_t b : front) {
            EXPECT_TRUE(a == b || !noWorse(a, b)) << "front member " << a << " and " << b;
        }
    }
    // Being dominated by a member that is itself dominated is not enough; the chain has to end at
    // a front member that is no worse in both values.
    for (std::size_t i = 0; i < archive.size(); ++i) {
        if (archive[i]["dominated"].get<bool>()) {
            EXPECT_TRUE(std::any_of(front.begin(), front.end(),
                                    [&](std::size_t a) { return noWorse(a, i); }))
                << "member " << i << " is dominated by no front member";
        }
    }
}

TEST_P(JsonAgreementTest, SelectionListsTheChosenIndices) {
    const json document = parsedJson(run());
    const json& archive = document["archive"];
    const json& indices = document["selection"]["indices"];
    ASSERT_TRUE(indices.is_array());
    // Type 0 only lists the archive, so nothing is chosen and nothing is reported.
    if (GetParam().selectionType == 0) {
        EXPECT_TRUE(indices.empty());
        EXPECT_TRUE(document["reported"].is_null());
        return;
    }
    ASSERT_FALSE(indices.empty());
    EXPECT_LE(indices.size(), 9u);
    // With ascending indices, the first one listed is also the earliest chosen member, which the
    // check for type 1 relies on.
    EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
    if (GetParam().selectionType == 1) {
        // Maximum Q: the first listed is the first member of highest Q, the
        // others lie within 0.00001 of it.
        double best = -1.0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < archive.size(); ++i) {
            // Modularity does not fall below -0.5, so the first member always replaces the start
            // value -1. The strict comparison keeps the earliest of several equal maxima.
            if (archive[i]["Q"].get<double>() > best) {
                best = archive[i]["Q"];
                first = i;
            }
        }
        EXPECT_EQ(indices[0].get<std::size_t>(), first);
        for (const json& index : indices) {
            EXPECT_LT(std::fabs(archive[index.get<std::size_t>()]["Q"].get<double>() - best),
                      0.00001);
        }
        // Type 1 may choose several members, but it singles none of them out as the reported one.
        EXPECT_TRUE(document["reported"].is_null());
    }
}

// Selection type 2: the reported solution in the JSON and in the results file.
class JsonReportedTest : public ::testing::TestWithParam<int> {
  protected:
    int measureType() const { return GetParam(); }
    const KarateRun& run() const { return karateRun(2, measureType()); }
};

INSTANTIATE_TEST_SUITE_P(Measure, JsonReportedTest, ::testing::Values(0, 1, 2));

TEST_P(JsonReportedTest, ReportedSolutionAgreesWithTheResultsFile) {
    const json document = parsedJson(run());
    // The measure type is passed along because the place of the NMI in the file depends on it.
    const MaxDistanceReport report = readMaxDistanceReport(run().results, measureType());
    EXPECT_EQ(document["network"]["nodeCount"].get<int>(), report.nodeCount);
    EXPECT_EQ(document["network"]["edgeCount"].get<int>(), report.edgeCount);
    EXPECT_EQ(document["generationsRun"].get<int>(), report.generationsRun);
    EXPECT_EQ(document["elapsedMs"].get<int>(), report.usedTime);
    // Name, length and digest tie the JSON to the exact bytes of the text file, so the digest has
    // to be taken from the finished text, clock line included.
    EXPECT_EQ(document["resultsText"], json({{"file", run().arguments.resultFileName()},
                                             {"bytes", run().results.size()},
                                             {"sha256", sha256Hex(run().results)}}));
    EXPECT_EQ(printed("%f", document["pearsonAverage"].get<double>()), report.pearson);

    const json& reported = document["reported"];
    ASSERT_TRUE(reported.is_object());
    const int index = reported["index"];
    EXPECT_EQ(index, report.solution.index);
    EXPECT_NE(std::find(document["selection"]["indices"].begin(),
                        document["selection"]["indices"].end(), index),
              document["selection"]["indices"].end())
        << "the reported solution is one of the selected";
    // The file holds rounded figures only, so the JSON number is rounded the same way before
    // comparing: 5/14 has to read "0.357143".
    EXPECT_EQ(printed("%lf", reported["Q"].get<double>()), report.solution.q);
    EXPECT_EQ(printed("%lf", reported["distance"].get<double>()), report.solution.distance);
    EXPECT_EQ(reported["CommNum"].get<int>(), report.commNum);
    EXPECT_EQ(printed("%f", reported["cnAve"].get<double>()), report.cnAve);
    EXPECT_EQ(printed("%f", reported["cnDiff"].get<double>()), report.cnDiff);
    // Without an NMI the JSON says null, whereas the text file still prints a zero.
    if (measureType() == 1) {
        EXPECT_TRUE(reported["NMI"].is_null()) << "no NMI is computed";
        EXPECT_EQ(report.nmi, "0.000000");
    } else {
        EXPECT_EQ(printed("%f", reported["NMI"].get<double>()), report.nmi);
    }

    // The membership array groups into the listed communities, in order.
    const std::vector<int> membership = reported["membership"];
    ASSERT_EQ(membership.size(), 34u);
    // One group per community number. The two range checks in the loop come before the number is
    // used as an index.
    Groups grouped(static_cast<std::size_t>(report.commNum));
    for (int v = 0; v < 34; ++v) {
        ASSERT_GE(membership[v], 0);
        ASSERT_LT(membership[v], report.commNum);
        // Nodes are visited in ascending order, so each group comes out sorted. Membership 0 0 0 1
        // 1 1 would give the groups {0, 1, 2} and {3, 4, 5}; numbering the communities in another
        // order than the file lists them fails below.
        grouped[membership[v]].push_back(v);
    }
    EXPECT_EQ(grouped, report.communities);

    // The archive entry of the reported index says the same.
    const json& member = document["archive"][index];
    EXPECT_EQ(printed("%lf", member["rescaled"][0].get<double>()), report.solution.inter);
    EXPECT_EQ(printed("%lf", member["rescaled"][1].get<double>()), report.solution.intra);
    // Both sides come from the same document, so they must be equal exactly, without rounding.
    EXPECT_EQ(member["Q"], reported["Q"]);
    EXPECT_EQ(member["communities"], reported["CommNum"]);
    if (measureType() != 1) {
        EXPECT_EQ(member["NMI"], reported["NMI"]);
    }
}

// The reported solution is, among the members farthest from the reference
// front (within 1e-6), the one of highest Q; distances are taken from the
// rescaled values to the nearest reference point.
TEST_P(JsonReportedTest, ReportedSolutionIsTheFarthestFromTheReferenceFrontWithTheBestQ) {
    const json document = parsedJson(run());
    const std::vector<std::string> referenceLines =
        splitLines(readFile(karateFile("reference.txt")));
    std::vector<std::pair<double, double>> front;
    for (std::size_t i = 1; i < referenceLines.size(); ++i) {
        double x = 0.0;
        double y = 0.0;
        // The starred fields are read but neither stored nor counted, so a good line yields 2: the
        // two objective values. The community count after them is left unread.
        ASSERT_EQ(std::sscanf(referenceLines[i].c_str(), "%*d %*d %lf %lf", &x, &y), 2);
        front.emplace_back(x, y);
    }
    const json& archive = document["archive"];
    std::vector<double> distance;
    for (const json& member : archive) {
        // A large start value, replaced by the first reference point that lies nearer.
        double d = 10000.0;
        for (const auto& [x, y] : front) {
            const double dx = member["rescaled"][0].get<double>() - x;
            const double dy = member["rescaled"][1].get<double>() - y;
            d = std::min(d, std::sqrt(dx * dx + dy * dy));
        }
        distance.push_back(d);
    }
    const double farthest = *std::max_element(distance.begin(), distance.end());
    const int index = document["reported"]["index"];
    // Only the printed precision is compared here, since the distance is computed anew from the
    // rescaled values.
    EXPECT_EQ(printed("%lf", document["reported"]["distance"].get<double>()),
              printed("%lf", farthest));
    EXPECT_LT(farthest - distance[index], 1e-6);
    // Each member within the tolerance of the farthest competes on Q. With two members at distance
    // 1 and Q 0 and 0.357143, the second has to be the reported one.
    for (std::size_t i = 0; i < archive.size(); ++i) {
        if (farthest - distance[i] < 1e-6) {
            EXPECT_LE(archive[i]["Q"].get<double>(), archive[index]["Q"].get<double>())
                << "member " << i << " is as far and has a higher Q";
        }
    }
}

}  // namespace
}  // namespace commpare::e2e
