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

// Runs the program in a fresh karate sandbox and returns its JSON summary. The fixed seed makes
// runs with equal arguments comparable. The exit check is an EXPECT because ASSERT cannot be used
// in a function that returns a value, so a failed run is recorded and the caller goes on. Parsing
// with exceptions off yields a discarded value for bad JSON.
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
    // The raw values stand in the order the objectives were given, so the place of objective 16
    // depends on `first`. With first = 16, raw {0.25, 0.3} gives I = 0.75 and S = 0.3; with first
    // = 17 the same member has raw {0.3, 0.25}.
    const double inter = entry["raw"][first == 16 ? 0 : 1];
    const double squares = entry["raw"][first == 16 ? 1 : 0];
    return {1.0 - inter, squares};
}

// Checks that the profile is the upper envelope of the lines I - gamma * S of the archive members:
// ranges start at 0, join without gaps and end open. Testing the two ends of a closed range is
// enough, since a line that is nowhere below another at both ends is not below it in between.
void expectProfileOfArchive(const json& document, int first) {
    const json& profile = document["profile"];
    const json& archive = document["archive"];
    ASSERT_TRUE(profile.is_array());
    // Must stop here when empty, because front() and back() below need an element.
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
        // gammaHat is read only for entries marked stable, and must then lie within the entry's
        // own range.
        if (e["stable"].get<bool>()) {
            const double hat = e["gammaHat"];
            EXPECT_LE(e["gammaLow"].get<double>(), hat);
            EXPECT_TRUE(e["gammaHigh"].is_null() || hat <= e["gammaHigh"].get<double>());
        }
        // At both ends of its range no archive member lies above it.
        const auto [inside, squares] = line(member, first);
        for (const char* end : {"gammaLow", "gammaHigh"}) {
            // An open end has no finite gamma at which to compare the lines.
            if (e[end].is_null()) {
                continue;
            }
            const double gamma = e[end];
            // Starts at minus infinity because I - gamma * S can be negative for a large gamma.
            double best = -std::numeric_limits<double>::infinity();
            for (const json& other : archive) {
                const auto [i, s] = line(other, first);
                best = std::max(best, i - gamma * s);
            }
            // Neighbouring lines meet at a range end, so rounding may put either one slightly
            // ahead; the tolerance absorbs that. For example, 0.9 - 0.6 gamma and 0.75 - 0.3 gamma
            // are both 0.6 at gamma = 0.5.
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
        // Both ends count as inside, so if 1 is itself a boundary the lower range is found. The
        // null test comes first because converting null to a double would throw.
        const auto atOne = std::find_if(profile.begin(), profile.end(), [](const json& e) {
            return e["gammaLow"].get<double>() <= 1.0 &&
                   (e["gammaHigh"].is_null() || 1.0 <= e["gammaHigh"].get<double>());
        });
        ASSERT_NE(atOne, profile.end());
        // At gamma = 1 the line's value I - S is the modularity, so the envelope and selection
        // type 1 must name the same member.
        EXPECT_EQ((*atOne)["member"], document["selection"]["indices"][0]);
    }
}

TEST(ProfileJson, OtherPairsHaveNoProfile) {
    const json document = runWithObjectives("16", "8");
    // Rules out a discarded document, for which the contains() check below would pass without
    // proving anything.
    EXPECT_TRUE(document.is_object());
    EXPECT_FALSE(document.contains("profile"));
}

struct SelectRun {
    RunOutcome outcome;
    std::string results;
    json document;
};

// Puts the options ahead of the ordinary arguments and leaves the exit status to the caller, since
// some callers expect a refusal. When no results file was written, `results` stays empty and
// `document` stays null.
SelectRun runSelecting(const std::vector<std::string>& options, const std::string& selection,
                       const std::string& second = "17") {
    auto box = karateSandbox();
    RunArguments arguments;
    arguments.selectionType = selection;
    arguments.secondObjective = second;
    std::vector<std::string> line = options;
    for (const std::string& argument : arguments.list()) {
        line.push_back(argument);
    }
    SelectRun run;
    run.outcome = box->run(line, seeded("11"));
    if (box->exists(arguments.resultFileName())) {
        run.results = box->read(arguments.resultFileName());
        run.document = json::parse(box->read(arguments.jsonFileName()), nullptr, false);
    }
    return run;
}

// One run without the option serves as the yardstick for both rules over all three selection
// types. With the seed shared, the archives must agree entry by entry.
TEST(SelectOption, TakesThePlaceOfTheSelectionTypeAndReportsItsMemberInFull) {
    const SelectRun plain = runSelecting({}, "2");
    ASSERT_TRUE(plain.outcome.exitedWith(0)) << plain.outcome.describe();
    for (const char* rule : {"stable", "knee"}) {
        for (const char* selection : {"0", "1", "2"}) {
            SCOPED_TRACE(std::string(rule) + " over selection type " + selection);
            const SelectRun run = runSelecting({"--select", rule}, selection);
            ASSERT_TRUE(run.outcome.exitedWith(0)) << run.outcome.describe();
            const json& chosen = run.document["selection"]["indices"];
            ASSERT_EQ(chosen.size(), 1u);
            EXPECT_EQ(run.document["selection"]["rule"], rule);
            // The given selection type is still reported unchanged, next to the rule that
            // overrides it.
            EXPECT_EQ(std::to_string(run.document["selection"]["type"].get<int>()), selection);
            EXPECT_EQ(run.document["reported"]["index"], chosen[0]);
            EXPECT_EQ(run.document["options"]["select"], rule);
            // The rule changes the answer, not the search.
            EXPECT_EQ(run.document["archive"].size(), plain.document["archive"].size());
            for (std::size_t i = 0; i < run.document["archive"].size(); ++i) {
                EXPECT_EQ(run.document["archive"][i]["raw"], plain.document["archive"][i]["raw"]);
            }
            // The results file is the full report, of the chosen member.
            const std::string named =
                " the " + std::to_string(chosen[0].get<int>()) + " individual , inter value";
            EXPECT_NE(run.results.find(named), std::string::npos) << run.results;
            EXPECT_TRUE(run.results.starts_with("The parameter: exit Type:1, pop size: 20"));
        }
    }
    const SelectRun stable = runSelecting({"--select=stable"}, "1");
    const int member = stable.document["selection"]["indices"][0];
    bool listedStable = false;
    for (const json& e : stable.document["profile"]) {
        listedStable = listedStable || (e["member"] == member && e["stable"].get<bool>());
    }
    // The chosen member must either hold a stable range in the profile or come with a note in the
    // selection.
    EXPECT_TRUE(listedStable || !stable.document["selection"]["note"].is_null());
}

TEST(SelectOption, RefusesWhatItCannotDo) {
    struct Case {
        std::vector<std::string> options;
        std::string second;
        std::string error;
    };
    // Only the start of a message is given where the rest is not pinned down. In the last case
    // --select has no value of its own and is followed directly by the ordinary arguments.
    const Case cases[] = {
        {{"--select", "stable"}, "8", "commpare: the stable selection reads"},
        {{"--select", "widest"}, "17", "commpare: --select: expected stable or knee, got 'widest'"},
        {{"--select"}, "17", "commpare: "},
    };
    for (const Case& c : cases) {
        const SelectRun run = runSelecting(c.options, "1", c.second);
        EXPECT_TRUE(run.outcome.exitedWith(1)) << run.outcome.describe();
        EXPECT_NE(run.outcome.err.find(c.error), std::string::npos) << run.outcome.err;
        EXPECT_TRUE(run.results.empty()) << "no results file";
    }
    // The knee works for any pair.
    const SelectRun knee = runSelecting({"--select", "knee"}, "1", "8");
    EXPECT_TRUE(knee.outcome.exitedWith(0)) << knee.outcome.describe();
    EXPECT_FALSE(knee.document.contains("profile"));
}

}  // namespace
}  // namespace commpare::e2e
