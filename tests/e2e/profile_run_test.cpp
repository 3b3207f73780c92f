// The resolution profile in the JSON of runs over objectives 16 and 17.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "karate_runs.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

using nlohmann::json;

json runWithObjectives(const std::string& first, const std::string& second,
                       const std::string& selection = "1") {
    auto box = karateSandbox();
    RunArguments arguments;
    arguments.firstObjective = first;
    arguments.secondObjective = second;
    arguments.selectionType = selection;
    const RunOutcome outcome = box->run(arguments.list(), seeded("11"));
    EXPECT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    return json::parse(box->read(arguments.jsonFileName()), nullptr, false);
}

// I and S of an archive entry of a run whose first objective is `first`.
std::pair<double, double> line(const json& entry, int first) {
    const double inter = entry["raw"][first == 16 ? 0 : 1];
    const double squares = entry["raw"][first == 16 ? 1 : 0];
    return {1.0 - inter, squares};
}

void expectProfileOfArchive(const json& document, int first) {
    const json& profile = document["profile"];
    const json& archive = document["archive"];
    ASSERT_TRUE(profile.is_array());
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(profile.front()["gammaLow"], 0.0);
    EXPECT_TRUE(profile.back()["gammaHigh"].is_null()) << "the last range is open";
    for (std::size_t k = 0; k < profile.size(); ++k) {
        const json& e = profile[k];
        const json& member = archive[e["member"].get<int>()];
        EXPECT_EQ(e["Q"], member["Q"]);
        EXPECT_EQ(e["communities"], member["communities"]);
        if (k + 1 < profile.size()) {
            EXPECT_EQ(e["gammaHigh"], profile[k + 1]["gammaLow"]);
        }
        if (e["stable"].get<bool>()) {
            const double hat = e["gammaHat"];
            EXPECT_LE(e["gammaLow"].get<double>(), hat);
            EXPECT_TRUE(e["gammaHigh"].is_null() || hat <= e["gammaHigh"].get<double>());
        }
        // At both ends of its range no archive member lies above it.
        const auto [inside, squares] = line(member, first);
        for (const char* end : {"gammaLow", "gammaHigh"}) {
            if (e[end].is_null()) {
                continue;
            }
            const double gamma = e[end];
            double best = -std::numeric_limits<double>::infinity();
            for (const json& other : archive) {
                const auto [i, s] = line(other, first);
                best = std::max(best, i - gamma * s);
            }
            EXPECT_GE(inside - gamma * squares, best - 1e-12) << k << " " << end;
        }
    }
}

TEST(ProfileJson, RunsOverObjectives16And17InEitherOrderListTheirEnvelope) {
    for (const auto& [first, second] : {std::pair{"16", "17"}, {"17", "16"}}) {
        const json document = runWithObjectives(first, second);
        SCOPED_TRACE(first);
        expectProfileOfArchive(document, std::stoi(first));
        // The member holding gamma = 1 is the member of highest Q.
        const json& profile = document["profile"];
        const auto atOne = std::find_if(profile.begin(), profile.end(), [](const json& e) {
            return e["gammaLow"].get<double>() <= 1.0 &&
                   (e["gammaHigh"].is_null() || 1.0 <= e["gammaHigh"].get<double>());
        });
        ASSERT_NE(atOne, profile.end());
        EXPECT_EQ((*atOne)["member"], document["selection"]["indices"][0]);
    }
}

TEST(ProfileJson, OtherPairsHaveNoProfile) {
    const json document = runWithObjectives("16", "8");
    EXPECT_TRUE(document.is_object());
    EXPECT_FALSE(document.contains("profile"));
}

}  // namespace
}  // namespace commpare::e2e
