// The command line as a newcomer meets it: help, options, and a warning on
// standard error for every input that runs but makes little sense, while
// standard output and the results keep their bytes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "karate_runs.h"
#include "report_text.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

using nlohmann::json;

// Runs the program in a sandbox that exists for this call alone, so the run finds no karate inputs
// and only its outcome survives the return. It suits calls such as --help that need no files;
// tests that look at files afterwards keep their own box.
RunOutcome runWith(const std::vector<std::string>& arguments, RunOptions options = seeded("1")) {
    Sandbox box;
    return box.run(arguments, options);
}

TEST(Help, UsageTextFitsEightyColumnsAndNamesEveryArgumentAndOption) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"}}) {
        const RunOutcome outcome = runWith(arguments);
        ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
        EXPECT_TRUE(outcome.out.starts_with("usage: commpare [options] exitType")) << outcome.out;
        for (const std::string& line : splitLines(outcome.out)) {
            // The limit is on size(), which counts bytes, so a character outside ASCII would use
            // up more than one of the 80.
            EXPECT_LE(line.size(), 80u) << line;
        }
        for (const char* word :
             {"exitType",         "archiveSize",   "populationSize", "generationCount",
              "crossoverRate",    "mutationRate",  "networkFile",    "referenceFile",
              "measureType",      "selectionType", "networkCount",   "firstObjective",
              "secondObjective",  "--threads",     "--search",       "--quiet",
              "--truth",          "--objectives",  "--version",      "COMMPARE_SEED",
              "COMMPARE_THREADS", "_result.txt",   "_result.json",   "Exit status",
              "Example"}) {
            EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
        }
        // Help goes to standard output alone; not even the "seed: 1" line that a full run puts on
        // standard error may appear.
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(Help, VersionAndObjectiveTable) {
    const RunOutcome version = runWith({"--version"});
    ASSERT_TRUE(version.exitedWith(0)) << version.describe();
    EXPECT_TRUE(version.out.starts_with("commpare ")) << version.out;

    const RunOutcome table = runWith({"--objectives"});
    ASSERT_TRUE(table.exitedWith(0)) << table.describe();
    const std::vector<std::string> lines = splitLines(table.out);
    // One heading plus 13 objectives. The check is an ASSERT because lines[0] below needs at least
    // one line.
    ASSERT_EQ(lines.size(), 14u) << table.out;
    EXPECT_EQ(lines[0], "id\tname\twhat it measures\tbetter");
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Three tabs make exactly four columns, so no description may hold a tab of its own.
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 3) << lines[i];
        EXPECT_TRUE(lines[i].ends_with("\tlower")) << lines[i];
        ids.push_back(lines[i].substr(0, lines[i].find('\t')));
    }
    // The order counts as well as the set, and the ids jump from 11 to 16. The error message
    // expected in the Objectives test spells out the same ids, so a new objective changes both
    // places.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                             "11", "16", "17"}));
    EXPECT_NE(table.out.find("8\tmodularityComplement\t1 - modularity Q\tlower"),
              std::string::npos);
}

// One faulty option or environment setting. The name becomes part of the test's name, so it must
// be unique in the suite and hold only letters, digits and underscores. The err text is the start
// of the message after "commpare: ", not the whole line.
struct BadOptionCase {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> environment;
    std::string err;
};

// GoogleTest finds this overload by the type's namespace and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const BadOptionCase& c, std::ostream* os) {
    *os << c.name;
}

class BadOptionTest : public ::testing::TestWithParam<BadOptionCase> {};

// Values are tried both as a separate word (--threads 0) and after an equals sign
// (--threads=many), and through the environment, where the message must name the variable and not
// the option.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadOptionTest,
    ::testing::Values(
        BadOptionCase{"Unknown", {"--fast"}, {}, "unknown option '--fast'"},
        BadOptionCase{"ThreadsWithoutValue", {"--threads"}, {}, "--threads needs a value"},
        BadOptionCase{"ThreadsZero",
                      {"--threads", "0"},
                      {},
                      "--threads: expected a whole number of threads from 1 to 1024, got '0'"},
        BadOptionCase{"ThreadsText",
                      {"--threads=many"},
                      {},
                      "--threads: expected a whole number of threads from 1 to 1024, got 'many'"},
        BadOptionCase{"ThreadsVariable",
                      {},
                      {"COMMPARE_THREADS=2x"},
                      "COMMPARE_THREADS: expected a whole number of threads from 1 to 1024, got "
                      "'2x'"},
        BadOptionCase{"SearchUnknown",
                      {"--search", "fast"},
                      {},
                      "--search: expected design or guided, got 'fast'"},
        BadOptionCase{"TruthEmpty", {"--truth="}, {}, "--truth: expected a file name"},
        BadOptionCase{"QuietWithValue", {"--quiet=yes"}, {}, "--quiet takes no value"}),
    [](const ::testing::TestParamInfo<BadOptionCase>& info) { return info.param.name; });

// The options follow a complete, valid argument list, so the faulty option is the only reason to
// fail. Appending also matters for ThreadsWithoutValue: --threads is then the last word, with
// nothing after it that could be taken as its value.
TEST_P(BadOptionTest, OneLineOnStandardErrorAndNothingWritten) {
    const BadOptionCase& c = GetParam();
    auto box = karateSandbox();
    std::vector<std::string> arguments = RunArguments{}.list();
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RunOptions options = seeded("1");
    options.environment = c.environment;
    const RunOutcome outcome = box->run(arguments, options);
    EXPECT_TRUE(outcome.exitedWith(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.err.starts_with("commpare: " + c.err)) << outcome.err;
    // One line end in all, together with the fixed beginning and the fixed ending, leaves no room
    // for a seed line or a second message.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("(see commpare --help)\n")) << outcome.err;
    EXPECT_FALSE(box->exists(RunArguments{}.resultFileName()));
}

// The same run with and without an option: the results and JSON figures match.
struct TwoRuns {
    // The plain members come from the default arguments, the changed ones from the caller's.
    // Results text has its used time masked and is empty if the run wrote no file; the JSON is a
    // discarded value if the file is absent or does not parse.
    RunOutcome plain;
    RunOutcome changed;
    std::string plainResults;
    std::string changedResults;
    json plainJson;
    json changedJson;
};

// Each run gets a fresh sandbox and the same seed 3, so a difference can come only from the
// arguments or from `prepare`, which touches the changed run's box alone. Both runs are read under
// the default result names, so changed arguments that led to other names would show up as empty
// results.
TwoRuns withAndWithout(const std::vector<std::string>& changedArguments,
                       const std::function<void(Sandbox&)>& prepare = {}) {
    TwoRuns runs;
    const RunArguments arguments;
    for (bool changed : {false, true}) {
        auto box = karateSandbox();
        if (changed && prepare) {
            prepare(*box);
        }
        const RunOutcome outcome =
            box->run(changed ? changedArguments : arguments.list(), seeded("3"));
        const std::string results =
            box->exists(arguments.resultFileName()) ? box->read(arguments.resultFileName()) : "";
        // The last argument turns exceptions off: the empty text used for an absent file gives a
        // discarded value, and the calling test can still report the run's own outcome.
        json document = json::parse(
            box->exists(arguments.jsonFileName()) ? box->read(arguments.jsonFileName()) : "",
            nullptr, false);
        // Erasing by key throws on anything but an object, hence the guard. The elapsed time
        // differs from run to run, and "options" may differ by design, since the options are what
        // the two runs vary.
        if (document.is_object()) {
            document.erase("elapsedMs");
            document.erase("resultsText");  // the digest of a text holding the clock
            document.erase("options");
        }
        (changed ? runs.changed : runs.plain) = outcome;
        (changed ? runs.changedResults : runs.plainResults) = maskUsedTime(results);
        (changed ? runs.changedJson : runs.plainJson) = std::move(document);
    }
    return runs;
}

TEST(Options, MayStandAnywhereAndChangeNothingOfTheRun) {
    std::vector<std::string> arguments = RunArguments{}.list();
    arguments.insert(arguments.begin(), "--threads=2");
    // With --threads=2 at index 0, the first six entries of the list stand at 1 to 6, so --search
    // and its value land between the sixth and the seventh. begin() is taken anew each time
    // because an insertion can invalidate iterators.
    arguments.insert(arguments.begin() + 7, "--search");
    arguments.insert(arguments.begin() + 8, "design");
    // This gives --threads a second time, with another value, so a repeated option must be
    // accepted too. Which value wins is not checked here, as the comparison drops "options".
    arguments.push_back("--threads");
    arguments.push_back("1");
    const TwoRuns runs = withAndWithout(arguments);
    ASSERT_TRUE(runs.changed.exitedWith(0)) << runs.changed.describe();
    EXPECT_EQ(runs.changed.out, runs.plain.out);
    EXPECT_EQ(runs.changed.err, runs.plain.err);
    EXPECT_EQ(runs.changedResults, runs.plainResults);
    EXPECT_EQ(runs.changedJson, runs.plainJson);
}

TEST(Options, DoubleDashEndsThemSoAFileMayBeginWithDashes) {
    RunArguments arguments;
    arguments.networkFile = "--karate.txt";
    std::vector<std::string> list = arguments.list();
    // The marker goes in front of everything, so every later word counts as an argument, the file
    // name with its dashes included.
    list.insert(list.begin(), "--");
    // The file is a copy of the same network under the odd name, which is why the console output
    // can be compared with the plain run's.
    const TwoRuns runs = withAndWithout(
        list, [](Sandbox& box) { box.copyIn(karateFile("karate.txt"), "--karate.txt"); });
    ASSERT_TRUE(runs.changed.exitedWith(0)) << runs.changed.describe();
    EXPECT_EQ(runs.changed.out, runs.plain.out);
}

TEST(Options, QuietLeavesOffTheListingAndGenerationLinesOnly) {
    std::vector<std::string> arguments = RunArguments{}.list();
    arguments.push_back("--quiet");
    const TwoRuns runs = withAndWithout(arguments);
    ASSERT_TRUE(runs.changed.exitedWith(0)) << runs.changed.describe();
    const std::string& loud = runs.plain.out;
    // The marker "this is the end!" is 16 characters long, so the offset points just past it and
    // the whole listing is cut off.
    const std::size_t listingEnd = loud.find("this is the end!") + 16;
    std::string expected;
    for (const std::string& line : splitLines(loud.substr(listingEnd))) {
        // A line is dropped only if both its beginning and its end match; another line that merely
        // starts with "there are " stays in the expected text.
        if (!line.starts_with("there are ") || !line.ends_with(" generation.")) {
            expected += line + "\n";
        }
    }
    // The console ends with the solution line's trailing space, without a
    // line end.
    EXPECT_EQ(runs.changed.out + "\n", expected);
    // Quiet affects the console alone: the results file and the JSON figures must stay as they
    // were.
    EXPECT_EQ(runs.changedResults, runs.plainResults);
    EXPECT_EQ(runs.changedJson, runs.plainJson);
}

TEST(Options, TruthNamesTheGroundTruthFile) {
    std::vector<std::string> arguments = RunArguments{}.list();
    arguments.insert(arguments.begin(), {"--truth", "factions.tsv"});
    // The default file is removed once its text is copied, so the run can find the labels only
    // through --truth. Equal standard error then also shows that no warning about a missing ground
    // truth was printed.
    const TwoRuns runs = withAndWithout(arguments, [](Sandbox& box) {
        box.write("factions.tsv", box.read("community.txt"));
        std::filesystem::remove(box.file("community.txt"));
    });
    ASSERT_TRUE(runs.changed.exitedWith(0)) << runs.changed.describe();
    EXPECT_EQ(runs.changed.err, runs.plain.err);
    EXPECT_EQ(runs.changedResults, runs.plainResults);
    EXPECT_EQ(runs.changedJson, runs.plainJson);
}

// Inputs that run to completion but make little sense: the run exits 0,
// standard output carries no warning, and standard error holds the one line.
struct WarnedCase {
    // `change` starts from default arguments and a fresh karate sandbox and may alter either one;
    // `warning` is a part of the expected standard error, not all of it.
    std::string name;
    std::function<void(RunArguments&, Sandbox&)> change;
    std::string warning;
};

void PrintTo(const WarnedCase& c, std::ostream* os) {
    *os << c.name;
}

class WarnedInputTest : public ::testing::TestWithParam<WarnedCase> {};

// The karate network without the line "2<TAB>1": the edge 1-2 is listed
// from node 1 only.
std::string withoutReverseLine(const std::string& text) {
    std::string out;
    for (const std::string& line : splitLines(text)) {
        // The whole line is compared, so lines such as "2\t11" or "32\t1", which merely contain
        // the same characters, are kept.
        if (line != "2\t1") {
            out += line + "\n";
        }
    }
    return out;
}

// The ground truth with every node number lowered by one.
std::string zeroBased(const std::string& text) {
    std::string out;
    for (const std::string& line : splitLines(text)) {
        const std::size_t tab = line.find('\t');
        // For example "21\t5" becomes "20\t5": only the number before the tab changes. Each line
        // must start with a number and hold a tab, since std::stoi and substr throw otherwise.
        out += std::to_string(std::stoi(line.substr(0, tab)) - 1) + line.substr(tab) + "\n";
    }
    return out;
}

// Each case changes one thing, so the texts lean on the defaults: EqualObjectives sets only the
// second objective and relies on the first being 16 already. The -1 expected for 99999999999 is
// not its low 32 bits, which would be 1215752191.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, WarnedInputTest,
    ::testing::Values(
        WarnedCase{"PopulationNotANumber",
                   [](RunArguments& a, Sandbox&) { a.populationSize = "abc"; },
                   "argument 3 (populationSize) 'abc' is not a whole number; the run uses 0"},
        WarnedCase{"PopulationBeyond32Bits",
                   [](RunArguments& a, Sandbox&) { a.populationSize = "99999999999"; },
                   "argument 3 (populationSize) '99999999999' lies outside the 32-bit range; "
                   "the run uses -1"},
        WarnedCase{"IntegerGivenAsDecimal",
                   [](RunArguments& a, Sandbox&) { a.generationCount = "1.5"; },
                   "argument 4 (generationCount) '1.5' is not a whole number; the run uses 1"},
        WarnedCase{"EqualObjectives", [](RunArguments& a, Sandbox&) { a.secondObjective = "16"; },
                   "both objectives are 16"},
        WarnedCase{"SelectionOutsideTheList",
                   [](RunArguments& a, Sandbox&) { a.selectionType = "3"; },
                   "argument 10 (selectionType) 3 selects nothing"},
        WarnedCase{"MeasureOutsideTheList", [](RunArguments& a, Sandbox&) { a.measureType = "5"; },
                   "argument 9 (measureType) 5 computes no NMI"},
        WarnedCase{"RateAboveOne", [](RunArguments& a, Sandbox&) { a.crossoverRate = "1.8"; },
                   "argument 5 (crossoverRate) 1.8 lies outside 0 to 1"},
        WarnedCase{"NetworkCountTwo", [](RunArguments& a, Sandbox&) { a.networkCount = "2"; },
                   "argument 11 (networkCount) 2 is ignored"},
        WarnedCase{"OneWayNetwork",
                   [](RunArguments&, Sandbox& box) {
                       box.write("karate.txt", withoutReverseLine(box.read("karate.txt")));
                   },
                   "karate.txt: 1 adjacency entry has no reverse entry (first: line 1, node 1 "
                   "lists 2 but node 2 does not list 1 as often)"},
        WarnedCase{"GroundTruthFromZero",
                   [](RunArguments&, Sandbox& box) {
                       box.write("community.txt", zeroBased(box.read("community.txt")));
                   },
                   "the file looks numbered from 0, but nodes are numbered from 1"},
        WarnedCase{"GroundTruthPartial",
                   [](RunArguments&, Sandbox& box) {
                       const std::string text = box.read("community.txt");
                       // The text is cut before the first "21\t", which leaves nodes 1 to 20. Of
                       // 34 nodes 14 are then missing, and 21 is the example the warning names.
                       box.write("community.txt", text.substr(0, text.find("21\t")));
                   },
                   "community.txt: the ground truth should give one label to each of the nodes "
                   "1..34, but 14 are missing (for example node 21)"},
        WarnedCase{
            "GroundTruthMissing",
            [](RunArguments&, Sandbox& box) { std::filesystem::remove(box.file("community.txt")); },
            "community.txt: cannot open the ground-truth file"},
        WarnedCase{"LayoutOnAnotherSize", [](RunArguments& a, Sandbox&) { a.measureType = "4"; },
                   "measure type 4 compares with a fixed layout of the 128-node four-group "
                   "benchmark, but the network has 34 nodes"},
        WarnedCase{"ReferenceWithoutRecords",
                   [](RunArguments&, Sandbox& box) { box.write("reference.txt", ""); },
                   "reference.txt: no reference record; every distance is measured from the "
                   "default 10000"}),
    [](const ::testing::TestParamInfo<WarnedCase>& info) { return info.param.name; });

TEST_P(WarnedInputTest, RunsToCompletionWithTheWarningOnStandardError) {
    const WarnedCase& c = GetParam();
    auto box = karateSandbox();
    RunArguments arguments;
    // The change must come before list() and run(), because it may edit the arguments as well as
    // the files the run will read.
    c.change(arguments, *box);
    const RunOutcome outcome = box->run(arguments.list(), seeded("1"));
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    // The warning is searched for and not compared whole, as standard error also carries the seed
    // line and may hold further warnings.
    EXPECT_NE(outcome.err.find(c.warning), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out.find("warning"), std::string::npos);
    // The file names are asked of the changed arguments, so they follow any change that affects
    // them.
    EXPECT_TRUE(box->exists(arguments.resultFileName()));
    EXPECT_TRUE(box->exists(arguments.jsonFileName()));
}

// An objective outside the table would score every candidate 0 and print
// "Error Evaluate Function!" at each scoring: the run stops before the search
// with one line naming the id, and writes no results.
TEST(Objectives, AnIdOutsideTheTableStopsTheRunBeforeTheSearch) {
    // The third entry is the id the message must name. With 12 and 18 both unknown it is the
    // first, 12; with 16 and 0 it is the second, as 16 is valid. Only the first element spells out
    // std::tuple, and the others convert to its type.
    for (const auto& [first, second, named] :
         {std::tuple{"12", "18", "12"}, {"16", "0", "0"}, {"99999", "8", "99999"}}) {
        auto box = karateSandbox();
        RunArguments arguments;
        arguments.archiveSize = arguments.populationSize = "100";
        arguments.firstObjective = first;
        arguments.secondObjective = second;
        const RunOutcome outcome = box->run(arguments.list(), seeded("1"));
        EXPECT_TRUE(outcome.exitedWith(1)) << outcome.describe();
        EXPECT_EQ(outcome.out, "");
        // The comparison is exact and holds no "seed: 1" line, so this check has to stop the run
        // before the seed is reported.
        EXPECT_EQ(outcome.err, std::string("commpare: objective ") + named +
                                   " names no objective; the ids are 1 to 11, 16 and 17 "
                                   "(commpare --objectives; commpare.objectives() in Python)\n");
        EXPECT_FALSE(box->exists(arguments.resultFileName()));
        EXPECT_FALSE(box->exists(arguments.jsonFileName()));
    }
}

// What a running command line has printed on standard error so far.
std::string errorSoFar(const Sandbox& box) {
    // This relies on the sandbox sending the run's standard error to a file named "stderr" beside
    // the work directory. The file is opened afresh on each call, so the text is always read from
    // its start; if it does not exist yet, the result is empty.
    std::ifstream in(box.workDir().parent_path() / "stderr", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until the running command line has printed `text` on standard error
// or has ended (the run's watchdog ends a run that hangs); true for the text.
bool awaitError(const Sandbox& box, const std::string& text, std::future<RunOutcome>& run) {
    while (errorSoFar(box).find(text) == std::string::npos) {
        // The wait serves as the pause between two reads and as the test for the run's end. It
        // does not take the result, so the caller can still call get().
        if (run.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) {
            // The text may have arrived between the last read and the end of the run, so the file
            // is read once more before giving up.
            return errorSoFar(box).find(text) != std::string::npos;
        }
    }
    return true;
}

// A run whose results another run is putting in place waits for its lock,
// and says once, on standard error, what it waits for.
TEST(Waiting, ForAnotherRunsLockItSaysOnceWhichFile) {
    auto box = karateSandbox();
    RunArguments arguments;
    const std::string lock = box->file(arguments.resultFileName() + ".lock").string();
    // O_CLOEXEC matters here: a flock belongs to the open file, so a child process that inherited
    // the descriptor would keep the lock held after the test closes its own.
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // box->run returns only when the program has ended, so it needs its own thread while the test
    // acts. The lambda refers to box and arguments; `run` is declared after them and is destroyed
    // first, and its destructor waits for the thread.
    auto run =
        std::async(std::launch::async, [&] { return box->run(arguments.list(), seeded("1")); });
    const std::string notice = "commpare: waiting for another run to finish writing " +
                               arguments.resultFileName() + " (it holds " +
                               arguments.resultFileName() + ".lock)\n";
    // EXPECT and not ASSERT: returning here would leave the lock held while the future's
    // destructor waits for a run that is itself waiting for the lock.
    EXPECT_TRUE(awaitError(*box, notice, run)) << errorSoFar(*box);
    EXPECT_FALSE(box->exists(arguments.jsonFileName()));
    ::unlink(lock.c_str());
    ::close(held);
    // get() must follow the close above, which gives up the lock; asked for earlier, it would wait
    // on a run that cannot go on.
    const RunOutcome outcome = run.get();
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    // Comparing the whole text is what proves "once": a repeated notice would make it longer.
    EXPECT_EQ(outcome.err, "seed: 1\n" + notice);
    EXPECT_TRUE(box->exists(arguments.jsonFileName()));
}

// A symbolic link where the lock beside the results goes, dangling here, is
// never followed: the run stops before the search with one line naming it,
// and nothing appears at the link's target.
TEST(Waiting, NeverThroughALinkAtTheLocksName) {
    auto box = karateSandbox();
    RunArguments arguments;
    const std::string lock = arguments.resultFileName() + ".lock";
    // The target does not exist, so opening the lock through the link with permission to create
    // would make "elsewhere" appear; its absence is checked below.
    ASSERT_EQ(::symlink(box->file("elsewhere").c_str(), box->file(lock).c_str()), 0);
    const RunOutcome outcome = box->run(arguments.list(), seeded("1"));
    EXPECT_TRUE(outcome.exitedWith(1)) << outcome.describe();
    // The seed line comes first, so unlike an unknown objective this is found after the seed has
    // been reported.
    EXPECT_EQ(outcome.err, "seed: 1\ncommpare: " + lock +
                               ": cannot write the results file: it is a symbolic link, and the "
                               "lock beside the results is never opened through one; remove it\n");
    EXPECT_FALSE(box->exists("elsewhere"));
    EXPECT_FALSE(box->exists(arguments.resultFileName()));
    EXPECT_FALSE(box->exists(arguments.jsonFileName()));
}

// A network file that is a pipe no process writes to: the run says once
// that it waits for a writer, then reads what the writer sends.
TEST(Waiting, ForAWriterOfANetworkPipeItSaysSoOnce) {
    auto box = karateSandbox();
    // The network is read into memory before the run starts, to be sent through the pipe later.
    const std::string karate = box->read("karate.txt");
    ASSERT_EQ(::mkfifo(box->file("net.fifo").c_str(), 0600), 0);
    RunArguments arguments;
    arguments.networkFile = "net.fifo";
    auto run =
        std::async(std::launch::async, [&] { return box->run(arguments.list(), seeded("1")); });
    const std::string notice =
        "commpare: net.fifo: the network file is a pipe that no process has open for writing; "
        "waiting for a writer\n";
    EXPECT_TRUE(awaitError(*box, notice, run)) << errorSoFar(*box);
    // Without blocking: a run that has not opened the pipe is a failure, not a hang.
    const int writer = ::open(box->file("net.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // A non-blocking open for writing fails with ENXIO while no process has the pipe open for
    // reading, so success shows that the run is at the other end.
    ASSERT_GE(writer, 0) << std::strerror(errno);
    // Setting the flags to 0 brings back blocking writes: when the pipe is full, write then waits
    // for the reader instead of failing with EAGAIN.
    ASSERT_EQ(::fcntl(writer, F_SETFL, 0), 0);
    // One write may take only part of the bytes, so `at` moves on by what was accepted until all
    // are sent.
    for (std::size_t at = 0; at < karate.size();) {
        const ssize_t written = ::write(writer, karate.data() + at, karate.size() - at);
        ASSERT_GT(written, 0);
        at += static_cast<std::size_t>(written);
    }
    ::close(writer);
    // The close above gives the reader its end of file; without it the run would go on waiting for
    // more of the network, and get() with it.
    const RunOutcome outcome = run.get();
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    EXPECT_EQ(outcome.err, "seed: 1\n" + notice);
    EXPECT_TRUE(box->exists(arguments.jsonFileName()));
}

TEST(Json, HoldsTheMembershipOfEverySelectedMemberAndTheOptions) {
    for (int selection : {0, 1, 2}) {
        const json document = parsedJson(karateRun(selection, 0));
        // `document` is const, and operator[] on a const json requires the key to exist, so these
        // lookups take the document's shape for granted.
        const json& selected = document["selection"]["indices"];
        for (const json& member : document["archive"]) {
            const int index = member["index"].get<int>();
            // Who carries a membership depends on the selection type: with 0 every archive member,
            // with 1 those listed in selection.indices, with 2 only the member whose index is the
            // reported one. The others must not have the key at all.
            bool answers = selection == 0;
            if (selection == 1) {
                answers = std::find(selected.begin(), selected.end(), index) != selected.end();
            } else if (selection == 2) {
                answers = document["reported"]["index"].get<int>() == index;
            }
            ASSERT_EQ(member.contains("membership"), answers) << selection << " " << index;
            if (answers) {
                EXPECT_EQ(member["membership"].size(), 34u);
                // Converting to integers throws if an entry is, say, a string, so this checks the
                // type of the 34 labels, one per node, besides their number.
                EXPECT_EQ(member["membership"].get<std::vector<int>>().size(), 34u);
            }
        }
        EXPECT_EQ(document["options"]["search"], "design");
        EXPECT_GE(document["options"]["threads"].get<int>(), 1);
        EXPECT_EQ(document["environment"]["COMMPARE_SEED"], "7");
        // The memberships are written into the text apart from the rest: it
        // is still exactly what the whole document dumps with indent 2.
        EXPECT_EQ(karateRun(selection, 0).json, document.dump(2) + "\n") << selection;
    }
}

}  // namespace
}  // namespace commpare::e2e
