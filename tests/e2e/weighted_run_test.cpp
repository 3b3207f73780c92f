// Whole runs with --weights: weights of 1 run exactly as no weights, and a
// network whose communities exist only in its weights is solved by the guided
// search with them and not without them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "karate_runs.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

struct Finished {
    RunOutcome outcome;
    std::string results;
    nlohmann::json json;
};

Finished runIn(const Sandbox& box, const RunArguments& arguments,
               const std::vector<std::string>& options) {
    std::vector<std::string> list = options;
    for (const std::string& argument : arguments.list()) {
        list.push_back(argument);
    }
    Finished run;
    run.outcome = box.run(list, seeded("5"));
    if (box.exists(arguments.resultFileName())) {
        run.results = box.read(arguments.resultFileName());
        run.json = nlohmann::json::parse(box.read(arguments.jsonFileName()));
    }
    return run;
}

std::string withoutClock(const std::string& results) {
    std::string kept;
    for (const std::string& line : splitLines(results)) {
        if (!line.starts_with("the used time: ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Every line of `network` with a third column of `weight`.
std::string weighted(const std::string& network, const std::string& weight) {
    std::string text;
    for (const std::string& line : splitLines(network)) {
        if (!line.empty()) {
            text += line + "\t" + weight + "\n";
        }
    }
    return text;
}

// The whole document but what says that weights were read, which network
// file was named, and the clock.
nlohmann::json withoutWeightFlags(nlohmann::json json) {
    json["network"].erase("weighted");
    json["network"].erase("totalWeight");
    json["options"].erase("weights");
    json.erase("elapsedMs");
    json.erase("resultsText");
    json["arguments"].erase("networkFile");
    return json;
}

TEST(WeightedRun, WeightsOfOneRunAsNoWeights) {
    for (const char* search : {"design", "guided"}) {
        for (const char* threads : {"1", "2", "7"}) {
            const std::string where = std::string(search) + ", threads " + threads;
            Sandbox box;
            for (const char* name : {"karate.txt", "community.txt", "reference.txt"}) {
                box.copyIn(karateFile(name));
            }
            box.write("ones.txt", weighted(box.read("karate.txt"), "1"));
            RunArguments plain;
            RunArguments ones;
            ones.networkFile = "ones.txt";
            const Finished expected = runIn(box, plain, {"--search", search, "--threads", threads});
            const Finished got =
                runIn(box, ones, {"--search", search, "--threads", threads, "--weights"});
            ASSERT_TRUE(expected.outcome.exitedWith(0)) << expected.outcome.describe();
            ASSERT_TRUE(got.outcome.exitedWith(0)) << got.outcome.describe();
            EXPECT_EQ(withoutClock(got.results), withoutClock(expected.results)) << where;
            EXPECT_EQ(withoutWeightFlags(got.json), withoutWeightFlags(expected.json)) << where;
            EXPECT_EQ(got.json["network"]["weighted"], true);
            EXPECT_EQ(got.json["network"]["totalWeight"], 156.0);
            EXPECT_EQ(got.json["options"]["weights"], true);
            EXPECT_FALSE(expected.json["network"].contains("weighted"));
            EXPECT_FALSE(expected.json["options"].contains("weights"));
        }
    }
}

// The complete graph on 60 nodes, three groups of 20: weight 10 inside a
// group, 1 between groups. Without weights every partition is as good as any
// other; with them the groups are the best modularity has.
TEST(WeightedRun, GuidedSearchFindsCommunitiesThatOnlyWeightsHold) {
    Sandbox box;
    std::string network;
    std::string truth;
    for (int v = 1; v <= 60; ++v) {
        for (int w = 1; w <= 60; ++w) {
            if (w != v) {
                const bool inside = (v - 1) / 20 == (w - 1) / 20;
                network += std::to_string(v) + "\t" + std::to_string(w) + "\t" +
                           (inside ? "10" : "1") + "\n";
            }
        }
        truth += std::to_string(v) + "\t" + std::to_string((v - 1) / 20 + 1) + "\n";
    }
    box.write("groups.txt", network);
    box.write("community.txt", truth);
    box.write("reference.txt", "objective values\n");
    RunArguments arguments;
    arguments.networkFile = "groups.txt";
    arguments.archiveSize = "40";
    arguments.populationSize = "40";
    arguments.generationCount = "30";
    arguments.selectionType = "1";  // the members of highest Q
    arguments.firstObjective = "16";
    arguments.secondObjective = "17";

    double nmi[2] = {0.0, 0.0};
    for (const bool withWeights : {true, false}) {
        std::vector<std::string> options = {"--search", "guided", "--quiet"};
        if (withWeights) {
            options.push_back("--weights");
        }
        const Finished run = runIn(box, arguments, options);
        ASSERT_TRUE(run.outcome.exitedWith(0)) << run.outcome.describe();
        ASSERT_FALSE(run.json["selection"]["indices"].empty());
        const int best = run.json["selection"]["indices"][0];
        nmi[withWeights ? 0 : 1] = run.json["archive"][best]["NMI"];
    }
    EXPECT_GE(nmi[0], 0.95) << "with weights";
    EXPECT_LT(nmi[1], 0.95) << "without weights";
}

}  // namespace
}  // namespace commpare::e2e
