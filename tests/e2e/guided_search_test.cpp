// Whole runs of the guided search (--search guided): repeatable for a seed,
// the same bytes for any thread count, different from the default search,
// valid genes in what it reports, and every pair of objectives accepted.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "karate_runs.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

struct GuidedRun {
    std::unique_ptr<Sandbox> box;
    RunOutcome outcome;
    std::string results;
    nlohmann::json json;
};

// A karate run with the given options placed before the thirteen arguments.
GuidedRun runWith(const std::vector<std::string>& options, const RunArguments& arguments,
                  const std::string& seed = "7") {
    GuidedRun run;
    run.box = std::make_unique<Sandbox>();
    for (const char* name : {"karate.txt", "community.txt", "reference.txt"}) {
        run.box->copyIn(karateFile(name));
    }
    std::vector<std::string> list = options;
    for (const std::string& argument : arguments.list()) {
        list.push_back(argument);
    }
    run.outcome = run.box->run(list, seeded(seed));
    if (run.box->exists(arguments.resultFileName())) {
        run.results = run.box->read(arguments.resultFileName());
    }
    if (run.box->exists(arguments.jsonFileName())) {
        run.json = nlohmann::json::parse(run.box->read(arguments.jsonFileName()), nullptr, false);
    }
    return run;
}

// The results file without its clock line.
std::string withoutClock(const std::string& results) {
    std::string kept;
    for (const std::string& line : splitLines(results)) {
        if (!line.starts_with("the used time: ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

// The JSON without what the clock and the thread count decide (the results
// text's digest covers its clock line).
nlohmann::json withoutClockAndThreads(nlohmann::json document) {
    document.erase("elapsedMs");
    document.erase("resultsText");
    if (document.contains("options")) {
        document["options"].erase("threads");
    }
    if (document.contains("environment")) {
        document["environment"].erase("COMMPARE_THREADS");
    }
    return document;
}

RunArguments longerKarate() {
    RunArguments arguments;
    arguments.archiveSize = "30";
    arguments.populationSize = "30";
    arguments.generationCount = "12";
    return arguments;
}

TEST(GuidedSearch, SameSeedRepeatsEveryOutputButTheClock) {
    const GuidedRun first = runWith({"--search", "guided"}, longerKarate());
    const GuidedRun second = runWith({"--search", "guided"}, longerKarate());
    ASSERT_TRUE(first.outcome.exitedWith(0)) << first.outcome.describe();
    ASSERT_TRUE(second.outcome.exitedWith(0)) << second.outcome.describe();
    EXPECT_EQ(first.outcome.out, second.outcome.out);
    EXPECT_EQ(withoutClock(first.results), withoutClock(second.results));
    EXPECT_EQ(withoutClockAndThreads(first.json), withoutClockAndThreads(second.json));
    EXPECT_EQ(first.json["options"]["search"], "guided");
}

TEST(GuidedSearch, ThreadCountChangesNoByte) {
    const GuidedRun one = runWith({"--search", "guided", "--threads", "1"}, longerKarate());
    ASSERT_TRUE(one.outcome.exitedWith(0)) << one.outcome.describe();
    for (const char* threads : {"2", "7"}) {
        const GuidedRun many =
            runWith({"--search", "guided", "--threads", threads}, longerKarate());
        ASSERT_TRUE(many.outcome.exitedWith(0)) << many.outcome.describe();
        EXPECT_EQ(many.outcome.out, one.outcome.out) << threads << " threads";
        EXPECT_EQ(withoutClock(many.results), withoutClock(one.results)) << threads << " threads";
        EXPECT_EQ(withoutClockAndThreads(many.json), withoutClockAndThreads(one.json))
            << threads << " threads";
    }
}

TEST(GuidedSearch, MakesOtherCandidatesThanTheDefaultAndNamesTheDefaultSearch) {
    const GuidedRun guided = runWith({"--search", "guided"}, longerKarate());
    const GuidedRun plain = runWith({}, longerKarate());
    const GuidedRun design = runWith({"--search", "design"}, longerKarate());
    ASSERT_TRUE(guided.outcome.exitedWith(0)) << guided.outcome.describe();
    ASSERT_TRUE(plain.outcome.exitedWith(0)) << plain.outcome.describe();
    ASSERT_TRUE(design.outcome.exitedWith(0)) << design.outcome.describe();
    EXPECT_NE(withoutClockAndThreads(guided.json)["archive"],
              withoutClockAndThreads(plain.json)["archive"]);
    EXPECT_EQ(plain.outcome.out, design.outcome.out);
    EXPECT_EQ(withoutClock(plain.results), withoutClock(design.results));
    EXPECT_EQ(plain.json["options"]["search"], "design");
}

// On the karate club, label propagation seeds and community moves find the
// two-faction structure's modularity region at once: the guided archive's
// highest Q is not below the default search's on the same seed.
TEST(GuidedSearch, ReachesAtLeastTheDefaultSearchsHighestModularityOnKarate) {
    const GuidedRun guided = runWith({"--search", "guided"}, longerKarate());
    const GuidedRun plain = runWith({}, longerKarate());
    auto highestQ = [](const nlohmann::json& document) {
        double best = -1.0;
        for (const auto& member : document["archive"]) {
            best = std::max(best, member["Q"].get<double>());
        }
        return best;
    };
    EXPECT_GE(highestQ(guided.json), highestQ(plain.json));
    EXPECT_GT(highestQ(guided.json), 0.40);
}

// The results file lists the reported member's genes; each is a neighbour of
// its node or the node itself, also when the network file lists some links one way
// only (only links listed both ways may carry the guided trees).
TEST(GuidedSearch, ReportedGenesAreLinksEvenInAOneWayNetwork) {
    // Two triangles 1-2-3 and 4-5-6 joined by 3-4, plus one-way entries 1 -> 5
    // and 6 -> 2.
    const std::string network =
        "1\t2\n1\t3\n1\t5\n2\t1\n2\t3\n3\t1\n3\t2\n3\t4\n4\t3\n4\t5\n4\t6\n5\t4\n5\t6\n"
        "6\t2\n6\t4\n6\t5\n";
    const std::vector<std::vector<int>> neighbours = {{1, 2, 4}, {0, 2}, {0, 1, 3},
                                                      {2, 4, 5}, {3, 5}, {1, 3, 4}};
    for (const std::string seed : {"1", "2", "3", "4"}) {
        Sandbox box;
        box.write("net.txt", network);
        box.write("reference.txt", "header\n1 0 0.0 1.0 1\n1 1 1.0 0.0 6\n");
        box.write("community.txt", "1\t1\n2\t1\n3\t1\n4\t2\n5\t2\n6\t2\n");
        RunArguments arguments;
        arguments.networkFile = "net.txt";
        arguments.archiveSize = "10";
        arguments.populationSize = "10";
        arguments.generationCount = "8";
        std::vector<std::string> list = {"--search", "guided"};
        for (const std::string& argument : arguments.list()) {
            list.push_back(argument);
        }
        const RunOutcome outcome = box.run(list, seeded(seed));
        ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
        // The genes line of the cluster listing follows the "cnDiff is" line.
        const std::vector<std::string> lines = splitLines(box.read(arguments.resultFileName()));
        const auto cnDiff = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("cnDiff is ");
        });
        ASSERT_TRUE(cnDiff != lines.end() && cnDiff + 1 != lines.end());
        std::vector<int> genes;
        std::istringstream fields(*(cnDiff + 1));
        for (int gene; fields >> gene;) {
            genes.push_back(gene);
        }
        ASSERT_EQ(genes.size(), 6u);
        for (int v = 0; v < 6; ++v) {
            const auto& list = neighbours[v];
            EXPECT_TRUE(genes[v] == v ||
                        std::find(list.begin(), list.end(), genes[v]) != list.end())
                << "seed " << seed << ": gene " << v << " = " << genes[v];
        }
    }
}

class GuidedObjectivePairs : public ::testing::TestWithParam<int> {};

const int kIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17};

// Every pair of the thirteen objectives (the order of a pair only swaps the
// axes), the equal pairs included.
TEST_P(GuidedObjectivePairs, RunsToAReportedSolution) {
    const int first = kIds[GetParam()];
    for (const int second : std::span(kIds).subspan(static_cast<std::size_t>(GetParam()))) {
        RunArguments arguments;
        arguments.archiveSize = "10";
        arguments.populationSize = "8";
        arguments.generationCount = "2";
        arguments.firstObjective = std::to_string(first);
        arguments.secondObjective = std::to_string(second);
        const GuidedRun run = runWith({"--search", "guided"}, arguments);
        ASSERT_TRUE(run.outcome.exitedWith(0))
            << first << ", " << second << ": " << run.outcome.describe();
        ASSERT_FALSE(run.json.is_discarded());
        EXPECT_FALSE(run.json["archive"].empty()) << first << ", " << second;
        EXPECT_FALSE(run.json["reported"].is_null()) << first << ", " << second;
    }
}

INSTANTIATE_TEST_SUITE_P(FirstObjective, GuidedObjectivePairs, ::testing::Range(0, 13),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Id" + std::to_string(kIds[info.param]);
                         });

}  // namespace
}  // namespace commpare::e2e

namespace commpare::e2e {
namespace {

// --converge K stops once K generations in a row have added nothing beyond
// the front, within the generation cap, and says so in the JSON; a run
// without it runs every generation and its JSON has no stop section.
TEST(Convergence, StopsEarlyAndSaysWhyOnlyWhenAsked) {
    RunArguments arguments = longerKarate();
    arguments.generationCount = "400";
    const GuidedRun converging = runWith({"--search", "guided", "--converge", "3"}, arguments);
    ASSERT_TRUE(converging.outcome.exitedWith(0)) << converging.outcome.describe();
    const nlohmann::json& stop = converging.json["stop"];
    EXPECT_EQ(stop["reason"], "converged");
    EXPECT_EQ(stop["quietGenerations"], 3);
    EXPECT_EQ(stop["generations"], converging.json["generationsRun"]);
    EXPECT_LT(converging.json["generationsRun"].get<int>(), 400);
    EXPECT_EQ(converging.json["options"]["converge"], 3);

    arguments.generationCount = "2";
    const GuidedRun capped = runWith({"--search", "guided", "--converge", "50"}, arguments);
    EXPECT_EQ(capped.json["stop"]["reason"], "generation cap");
    EXPECT_EQ(capped.json["generationsRun"], 2);

    const GuidedRun plain = runWith({"--search", "guided"}, arguments);
    EXPECT_FALSE(plain.json.contains("stop"));
    EXPECT_FALSE(plain.json["options"].contains("converge"));

    // 0 is off, as in Python (converge=0): the run is the run without the option.
    const GuidedRun off = runWith({"--search", "guided", "--converge", "0"}, arguments);
    ASSERT_TRUE(off.outcome.exitedWith(0)) << off.outcome.describe();
    EXPECT_EQ(off.json["archive"], plain.json["archive"]);
    EXPECT_FALSE(off.json.contains("stop"));
    EXPECT_FALSE(off.json["options"].contains("converge"));
}

TEST(Convergence, RefusesACountThatIsNotAWholeNumber) {
    for (const char* value : {"-1", "x", "2.5", "", "2147483648"}) {
        const GuidedRun run = runWith({"--converge", value}, longerKarate());
        EXPECT_FALSE(run.outcome.exitedWith(0)) << value;
        EXPECT_NE(run.outcome.err.find("--converge"), std::string::npos) << value;
    }
}

}  // namespace
}  // namespace commpare::e2e
