/*
 * Checks how resolve() turns a RunRequest into search settings and a list of diagnostics. The
 * Resolve tests start from validRequest(), change some fields, and look at the first error, the
 * whole list or the settled values. A request with inMemory set stands for the Python caller; with
 * it cleared, for the command line, whose argument text yields warnings. The remaining tests pin
 * the selection names, the refusal texts that several callers share, and the check for weights
 * that an objective cannot use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/network_reader.h"
#include "request/option_values.h"
#include "request/run_checks.h"

namespace commpare {
namespace {

// A request that makes a valid search: Python's shape (no argument text).
RunRequest validRequest() {
    // Seed and threads are set, so the environment has no say until a test resets them. Callers
    // get their own copy and may change it freely.
    RunRequest r;
    r.inMemory = true;
    r.archiveSize = 10;
    r.populationSize = 10;
    r.generationCount = 2;
    r.crossoverRate = 0.8;
    r.mutationRate = 0.2;
    r.firstObjective = 16;
    r.secondObjective = 17;
    r.seed = 5;
    r.threads = 2;
    return r;
}

// One fault and the error it must cause. change is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct ErrorCase {
    const char* name;
    void (*change)(RunRequest&);
    const char* error;  // nullptr: none
    // Expected value of the diagnostic's usage flag: in the table it is true for the search kind
    // and the thread count, false for the other faults, the seed included.
    bool usage;
};

TEST(Resolve, EachFaultOfTheRequestIsOneErrorWithItsMessage) {
    const ErrorCase cases[] = {
        {"valid", [](RunRequest&) {}, nullptr, false},
        {"objective outside the table", [](RunRequest& r) { r.firstObjective = 12; },
         "objective 12 names no objective; the ids are 1 to 11, 16 and 17 "
         "(commpare --objectives; commpare.objectives() in Python)",
         false},
        {"equal objectives", [](RunRequest& r) { r.secondObjective = 16; },
         "both objectives are 16: the two values of every candidate are equal", false},
        {"no generations", [](RunRequest& r) { r.generationCount = 0; },
         "generations 0 lies outside 1 to 2147483647", false},
        {"no population", [](RunRequest& r) { r.populationSize = -3; },
         "population -3 lies outside 1 to 2147483647", false},
        {"crossover above 1", [](RunRequest& r) { r.crossoverRate = 1.8; },
         "crossover 1.8 lies outside 0 to 1; a rate is a probability from 0 to 1", false},
        {"mutation below 0", [](RunRequest& r) { r.mutationRate = -0.25; },
         "mutation -0.25 lies outside 0 to 1", false},
        {"search kind", [](RunRequest& r) { r.search = "fast"; },
         "search: expected design or guided, got 'fast'", true},
        {"archive that holds nothing", [](RunRequest& r) { r.archiveSize = 0; },
         "archive size 0 keeps no candidate", false},
        {"no threads", [](RunRequest& r) { r.threads = 0; },
         "threads: expected a whole number of threads from 1 to 1024, got '0'", true},
        {"threads from the environment",
         [](RunRequest& r) {
             // The request's own count of 2 would win over the environment, so it has to go first.
             r.threads.reset();
             r.environment.threads = "2x";
         },
         "COMMPARE_THREADS: expected a whole number of threads from 1 to 1024, got '2x'", true},
        {"threads from the environment after a carriage return",
         [](RunRequest& r) {
             r.threads.reset();
             // The carriage return must come back as the text \x0d, which keeps the message on one
             // line.
             r.environment.threads = "\r96";
         },
         "COMMPARE_THREADS: expected a whole number of threads from 1 to 1024, got '\\x0d96'",
         true},
        {"negative seed", [](RunRequest& r) { r.seed = -1; },
         "seed: expected a decimal number from 0 to 4294967295, got '-1'", false},
        {"seed beyond 32 bits", [](RunRequest& r) { r.seed = 4294967296; },
         "seed: expected a decimal number from 0 to 4294967295, got '4294967296'", false},
        {"seed from the environment",
         [](RunRequest& r) {
             r.seed.reset();
             r.environment.seed = "x";
         },
         "COMMPARE_SEED: expected a decimal number from 0 to 4294967295, got 'x'", false},
    };
    for (const ErrorCase& c : cases) {
        RunRequest request = validRequest();
        c.change(request);
        const Resolution resolution = resolve(request);
        const Diagnostic* error = firstError(resolution.diagnostics);
        if (c.error == nullptr) {
            EXPECT_EQ(error, nullptr) << c.name;
            EXPECT_TRUE(resolution.diagnostics.empty()) << c.name;
            continue;
        }
        // ASSERT, because the next lines dereference the pointer, which is null without an error.
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_TRUE(error->text.starts_with(c.error)) << c.name << ": " << error->text;
        EXPECT_EQ(error->usage, c.usage) << c.name;
    }
}

// First the request gives both values and the environment is ignored: 5 over 7, 2 over 3. Once
// both are reset, the environment's 7 and 3 are used, and only then does environmentUsed list
// them.
TEST(Resolve, TheRequestOutranksTheEnvironmentWhichIsRecordedOnlyWhenUsed) {
    RunRequest request = validRequest();
    request.environment.seed = "7";
    request.environment.threads = "3";
    Resolution resolution = resolve(request);
    EXPECT_EQ(resolution.settings.seed, 5u);
    EXPECT_EQ(resolution.settings.threads, 2);
    EXPECT_TRUE(environmentUsed(request).empty());

    request.seed.reset();
    request.threads.reset();
    request.search = "guided";
    resolution = resolve(request);
    EXPECT_EQ(resolution.settings.seed, 7u);
    EXPECT_EQ(resolution.settings.threads, 3);
    EXPECT_EQ(resolution.settings.search, SearchKind::Guided);
    EXPECT_EQ(environmentUsed(request), (std::map<std::string, std::string>{
                                            {"COMMPARE_SEED", "7"}, {"COMMPARE_THREADS", "3"}}));
}

// One stop rule for both doors: a count asked for is kept (0 is off), and
// without one the guided search stops after 3 quiet generations while the
// design search runs every generation.
TEST(Resolve, TheStopCountIsTheRequestsElseItsSearchsDefault) {
    struct Case {
        const char* search;
        // Empty means no count was asked for, which is not the same as 0: for guided, empty
        // settles at 3 and 0 at 0.
        std::optional<int> asked;
        int settled;
    };
    const Case cases[] = {{"guided", std::nullopt, 3},
                          {"design", std::nullopt, 0},
                          {"guided", 0, 0},
                          {"design", 0, 0},
                          {"guided", 7, 7},
                          {"design", 5, 5}};
    for (const Case& c : cases) {
        RunRequest request = validRequest();
        request.search = c.search;
        request.convergeAfter = c.asked;
        const Resolution resolution = resolve(request);
        EXPECT_TRUE(resolution.diagnostics.empty()) << c.search;
        EXPECT_EQ(resolution.settings.convergeAfter, c.settled)
            << c.search << " " << c.asked.value_or(-1);
        EXPECT_EQ(convergeAfterOf(request), c.settled);
    }
    RunRequest negative = validRequest();
    negative.convergeAfter = -1;
    const Resolution refused = resolve(negative);
    const Diagnostic* error = firstError(refused.diagnostics);
    ASSERT_NE(error, nullptr);
    // 0 is a legal count here because it switches the stop off, so the range starts there and not
    // at 1.
    EXPECT_EQ(error->text, "converge -1 lies outside 0 to 2147483647");
}

TEST(Resolve, ArgumentWarningsComeBeforeTheErrorsAndOnlyForArgumentText) {
    RunRequest request = validRequest();
    request.inMemory = false;  // the command line's request: its checks read the text
    request.populationSize = 0;
    request.archiveSize = 0;
    // The same archive size of 0 is an error for an in-memory request; here, without argument
    // text, both zeros pass without a diagnostic.
    EXPECT_EQ(resolve(request).diagnostics.size(), 0u);  // a population of 0 cannot loop

    // The text feeds the warnings while the loop check reads the request's fields, so the two need
    // not agree: the text says population 0, the field set below says 1.
    const std::vector<std::string> text = {"commpare", "1",     "0", "0", "2", "0.8", "0.2",
                                           "n.txt",    "r.txt", "1", "1", "1", "16",  "16"};
    request.argumentText = text;
    request.secondObjective = 16;
    request.archiveSize = 10;
    request.populationSize = 1;
    // With a crossover rate of 1 and a mutation rate of 0.2, the draws from 0.2 up cross, and one
    // offspring gives no pair.
    request.crossoverRate = 1.0;
    const Diagnostics diagnostics = resolve(request).diagnostics;
    ASSERT_GE(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics.front().severity, Severity::Warning);
    EXPECT_TRUE(diagnostics.back().text.starts_with("a population of 1 cannot cross over"))
        << diagnostics.back().text;
    EXPECT_EQ(diagnostics.back().severity, Severity::Error);
    // The loop stops before the last entry, the error just checked; equal objectives, an error for
    // an in-memory request, must not be one here.
    for (std::size_t i = 0; i + 1 < diagnostics.size(); ++i) {
        EXPECT_EQ(diagnostics[i].severity, Severity::Warning) << diagnostics[i].text;
    }
}

// Both ids, 12 and 18, lie outside the table, yet one diagnostic with this wording is expected,
// and it names the first.
TEST(Resolve, AnObjectiveOutsideTheTableIsTheSameErrorForBothDoors) {
    const std::vector<std::string> text = {"commpare", "1",     "10", "10", "2", "0.8", "0.2",
                                           "n.txt",    "r.txt", "1",  "1",  "1", "12",  "18"};
    for (const bool inMemory : {true, false}) {
        RunRequest request = validRequest();
        request.inMemory = inMemory;
        if (!inMemory) {
            request.argumentText = text;  // the command line's request
        }
        request.firstObjective = 12;
        request.secondObjective = 18;
        const Diagnostics diagnostics = resolve(request).diagnostics;
        const Diagnostic* error = firstError(diagnostics);
        ASSERT_NE(error, nullptr) << inMemory;
        EXPECT_EQ(error->text,
                  "objective 12 names no objective; the ids are 1 to 11, 16 and 17 "
                  "(commpare --objectives; commpare.objectives() in Python)")
            << inMemory;
        EXPECT_FALSE(error->usage);
        // Counts warnings as well as errors, so a second line of the same wording from the
        // argument text would be caught.
        const auto naming = std::count_if(diagnostics.begin(), diagnostics.end(), [](auto& d) {
            return d.text.find("names no objective") != std::string::npos;
        });
        EXPECT_EQ(naming, 1) << "one line, and no warning besides: " << inMemory;
    }
}

// Names must match exactly: a capital or an underscore is refused. A rule is returned beside a
// type, so code that looks at the type alone still has a valid one.
TEST(Selection, EachNameIsATypeOrARuleAndAnyOtherTextIsRefused) {
    const struct {
        const char* name;
        SelectionType type;
        std::optional<AnswerRule> rule;
    } cases[] = {
        {"archive", SelectionType::Archive, std::nullopt},
        {"max-modularity", SelectionType::MaxModularity, std::nullopt},
        {"max-distance", SelectionType::MaxDistance, std::nullopt},
        // A rule falls back on the member of highest Q, which the JSON echoes as type 1.
        {"stable", SelectionType::MaxModularity, AnswerRule::Stable},
        {"knee", SelectionType::MaxModularity, AnswerRule::Knee},
    };
    for (const auto& c : cases) {
        const NamedSelection selection = parseSelection(c.name);
        EXPECT_EQ(selection.type, c.type) << c.name;
        EXPECT_EQ(selection.rule, c.rule) << c.name;
    }
    for (const char* name : {"best", "Archive", "max_modularity", ""}) {
        try {
            parseSelection(name);
            ADD_FAILURE() << name;
        } catch (const InputError& error) {
            // rfind with position 0 can match at the start only, so this tests for a prefix.
            EXPECT_EQ(
                std::string(error.what())
                    .rfind(std::string("selection '") + name + "' selects nothing; use 'archive'",
                           0),
                0u)
                << error.what();
        }
    }
}

TEST(Refusals, TheThreadAndSeedRangesAreWordedOnceForEveryDoor) {
    // The texts the command line, the environment and Python's keywords share.
    EXPECT_EQ(threadCountRefusal("threads", "0"),
              "threads: expected a whole number of threads from 1 to 1024, got '0'");
    EXPECT_EQ(seedRefusal("seed", "-1"),
              "seed: expected a decimal number from 0 to 4294967295, got '-1'");
    try {
        parseThreadCount("1025", "--threads");
        ADD_FAILURE();
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()), threadCountRefusal("--threads", "1025"));
    }
    RunRequest request = validRequest();
    // One past the largest 32-bit value; the message prints it unwrapped, so the field is wider
    // than 32 bits.
    request.seed = 4294967296;
    request.threads = 0;
    const Resolution resolution = resolve(request);
    std::vector<std::string> errors;
    for (const Diagnostic& d : resolution.diagnostics) {
        errors.push_back(d.text);
    }
    // Both faults are reported, threads before seed: resolve goes on after the first error.
    EXPECT_EQ(errors, (std::vector<std::string>{threadCountRefusal("threads", "0"),
                                                seedRefusal("seed", "4294967296")}));
    // The name decides the range: population starts at 1, converge at 0, and archive_size takes
    // negative numbers too.
    EXPECT_EQ(wholeNumberRefusal("population", "0"), "population 0 lies outside 1 to 2147483647");
    EXPECT_EQ(wholeNumberRefusal("converge", "-1"), "converge -1 lies outside 0 to 2147483647");
    EXPECT_EQ(wholeNumberRefusal("archive_size", "2147483648"),
              "archive_size 2147483648 lies outside -2147483648 to 2147483647");
}

TEST(WeightCheck, LocatesTheEntryInTheFileOrNamesItForTheCaller) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("commpare_weights_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "1\t2\t1\n1\t3\t2.5\n2\t1\t1\n3\t1\t2.5\n";
    const Network network = readNetwork(file.string(), WeightColumn::Read);
    // The file can go before the checks, since weightCheck works from the network and the request
    // it is given.
    std::filesystem::remove(file);
    RunRequest request = validRequest();
    request.networkFile = file.string();
    // Objective 9 needs whole weights; 16 and 17 do not, so the same network passes with them.
    const ObjectiveId withNine[] = {16, 9};
    const ObjectiveId withoutNine[] = {16, 17};

    EXPECT_FALSE(weightCheck(withoutNine, network, request));
    auto inMemory = weightCheck(withNine, network, request);
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(inMemory->entry, 1);
    EXPECT_TRUE(inMemory->text.starts_with("weight 2.5 is not a whole number")) << inMemory->text;

    request.inMemory = false;
    auto located = weightCheck(withNine, network, request);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->text, file.string() + ":2: " + inMemory->text);
}

}  // namespace
}  // namespace commpare
