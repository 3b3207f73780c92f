// A gallery of broken inputs handed to `commpare`. Every run either ends with
// one clear line and exit status 1, leaving nothing behind in its folder, or
// completes exactly as the same run on the cleaned-up input does.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "karate_runs.h"
#include "plain_reference.h"
#include "report_text.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

using nlohmann::json;

// The path 1 - 2 - 3 - 4, each edge in both directions.
const std::string kPath = "1\t2\n2\t1\n2\t3\n3\t2\n3\t4\n4\t3\n";

// What the network reader prints for kPath; a run stopped by the reference
// file ends its standard output with this.
const std::string kPathListing =
    "网络的边数6\n网络的点数4\n"
    "结点对0,1\n结点对1,0\n结点对1,2\n结点对2,1\n结点对2,3\n结点对3,2\n"
    "this is the end!";

const std::string kHeaderOnly = "objective values\n";
// A reference file with one record, so that a maximum-distance selection has a
// point to measure from.
const std::string kOneRecord = kHeaderOnly + "1 0 0.5 0.5 1\n";
const std::string kSeedLine = "seed: 1\n";

// One entry of the working folder before a run: a file with its content, or
// an empty folder.
struct InputFile {
    std::string name;
    std::string content;
    bool folder = false;
};

void place(const Sandbox& box, const InputFile& input) {
    if (input.folder) {
        std::filesystem::create_directory(box.file(input.name));
    } else {
        box.write(input.name, input.content);
    }
}

// A tiny run: archive 10, population 10, 2 generations on net.txt with
// reference.txt, no NMI, maximum-distance selection, objectives 16 and 17.
RunArguments tinyRun() {
    RunArguments args;
    args.archiveSize = "10";
    args.populationSize = "10";
    args.generationCount = "2";
    args.networkFile = "net.txt";
    args.referenceFile = "reference.txt";
    args.measureType = "1";
    return args;
}

// Bytes 0, 1, ..., 255 in the given direction: NUL bytes, a tab and a line
// feed among control characters and bytes that are no ASCII at all.
std::string allBytes(bool ascending) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(ascending ? b : 255 - b);
    }
    return bytes;
}

// How messages show `count` bytes from `first` on, in the given direction:
// \xNN each (none of them printable).
std::string shownBytes(int first, int count, bool ascending) {
    std::string shown;
    for (int i = 0; i < count; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", ascending ? first + i : first - i);
        shown += hex;
    }
    return shown;
}

// ---------------------------------------------------------------------------
// Refused runs: exit status 1, the exact text on both streams, no new file.

struct RefusedCase {
    std::string name;
    std::vector<InputFile> files;
    std::vector<std::string> arguments;  // argv[1..]
    std::optional<std::string> seed = "1";
    std::string out;
    std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// net.txt holding `network` (reference.txt a header alone): the reader's one
// line, after the seed, names net.txt and what it found.
RefusedCase networkRefused(std::string name, std::string network, const std::string& problem) {
    return {std::move(name),
            {{"net.txt", std::move(network)}, {"reference.txt", kOneRecord}},
            tinyRun().list(),
            "1",
            "",
            kSeedLine + "commpare: net.txt" + problem + "\n"};
}

// As networkRefused, read with --weights: the weight column's faults, each on
// the second line of a two-node network whose first line is sound.
RefusedCase weightRefused(std::string name, const std::string& secondLine,
                          const std::string& problem, const char* firstObjective = "16") {
    RunArguments args = tinyRun();
    args.firstObjective = firstObjective;
    std::vector<std::string> arguments = args.list();
    arguments.insert(arguments.begin(), "--weights");
    return {std::move(name),
            {{"net.txt", "1\t2\t2\n" + secondLine}, {"reference.txt", kOneRecord}},
            arguments,
            "1",
            "",
            kSeedLine + "commpare: net.txt:2: " + problem + "\n"};
}

const char* const kWeightsAbove0 = "; weights must be finite numbers above 0";

// kPath as net.txt; arguments changed by `change`; the given streams.
template <typename Change>
RefusedCase pathRun(std::string name, Change change, std::string out, std::string err) {
    RunArguments args = tinyRun();
    change(args);
    return {std::move(name), {{"net.txt", kPath}, {"reference.txt", kOneRecord}},
            args.list(),     "1",
            std::move(out),  std::move(err)};
}

RefusedCase seedRefused(std::string name, std::string seed, const std::string& shown) {
    RefusedCase c = pathRun(
        std::move(name), [](RunArguments&) {}, "",
        "commpare: COMMPARE_SEED: expected a decimal number from 0 to 4294967295, got '" + shown +
            "'\n");
    c.seed = std::move(seed);
    return c;
}

const std::string kUsage =
    "usage: commpare [options] exitType archiveSize populationSize generationCount\n"
    "                crossoverRate mutationRate networkFile referenceFile measureType\n"
    "                selectionType networkCount firstObjective secondObjective\n"
    "see commpare --help\n";

// What standard error adds after the console's "Warning: Can not open file1!".
std::string referenceRefused(const std::string& name, const std::string& reason) {
    return kSeedLine + "commpare: " + name +
           ": cannot open the reference file for reading and update: " + reason +
           "; it must exist and be writable whatever the selection type\n";
}

RefusedCase countRefused(std::string name, std::size_t count) {
    std::vector<std::string> arguments = tinyRun().list();
    arguments.resize(count, "1");
    return {std::move(name),
            {{"net.txt", kPath}, {"reference.txt", kOneRecord}},
            arguments,
            "1",
            "Error parameters!\n",
            kUsage};
}

const char* const kGrouping = "; lines must be grouped by node in the order 1, 2, 3, ...";
// The end of every grouping error.
const char* const kOtherLayouts =
    "; for an edge list in another layout, see python3 -m commpare convert";
std::string kNoLineFor(int node) {
    return " (node " + std::to_string(node) +
           " has no line: a file that lists each edge in one direction only must list both)";
}
const char* const kNoTab = "'; expected 'node<TAB>neighbour'";
const std::string kArchiveZero =
    "commpare: archive size 0 keeps no candidate, so no parent can ever be drawn; give an "
    "archive size of at least 1 (or a negative size for no limit)\n";
const std::string kPopulationOne =
    "commpare: a population of 1 cannot cross over (it needs two distinct offspring); give a "
    "population of at least 2 or a crossover rate of 0\n";

std::string kUnknownObjective(const std::string& id) {
    return "commpare: objective " + id +
           " names no objective; the ids are 1 to 11, 16 and 17 (commpare --objectives; "
           "commpare.objectives() in Python)\n";
}

std::vector<RefusedCase> refusedCases() {
    const std::string longName(100000, 'n');
    return {
        // The network file: what the reader refuses, one line naming the line.
        networkRefused("NetworkEmpty", "",
                       ": the network file holds no node pair (expected lines "
                       "'node<TAB>neighbour')"),
        networkRefused("NetworkOnlyBlankLines", "\n \t\r\n\n",
                       ": the network file holds no node pair (expected lines "
                       "'node<TAB>neighbour')"),
        networkRefused("NetworkLineWithoutTab", "1\t2\n2 1\n",
                       ":2: no tab in '2 1" + std::string(kNoTab)),
        networkRefused("NetworkBlankLineInside", "1\t2\n\n2\t1\n",
                       ":2: blank line inside the network file"),
        networkRefused("NetworkNodeFieldWithoutNumber", "1\t2\nx2\t1\n",
                       ":2: the node field 'x2' holds no number"),
        networkRefused("NetworkNeighbourFieldWithoutNumber", "1\t2\n2\t+\n",
                       ":2: the neighbour field '+' holds no number"),
        networkRefused("NetworkNodeZero", "0\t1\n",
                       ":1: node number 0 is below 1; nodes are numbered from 1"),
        networkRefused("NetworkNodeNegative", "1\t2\n-2\t1\n",
                       ":2: node number -2 is below 1; nodes are numbered from 1"),
        networkRefused("NetworkFirstNodeNotOne", "2\t1\n1\t2\n",
                       ":1: the first node is 2" + std::string(kGrouping) + kOtherLayouts),
        networkRefused("NetworkNodeComesBack", "1\t2\n2\t1\n1\t2\n",
                       ":3: node 1 follows node 2" + std::string(kGrouping) + kOtherLayouts),
        networkRefused(
            "NetworkNodeSkipped", "1\t3\n3\t1\n",
            ":2: node 3 follows node 1" + std::string(kGrouping) + kNoLineFor(2) + kOtherLayouts),
        networkRefused("NetworkNeighbourAboveNodeCount", kPath + "4\t5\n",
                       ":7: neighbour 5 is outside the nodes 1 .. 4"),
        networkRefused("NetworkNeighbourZero", "1\t2\n2\t0\n",
                       ":2: neighbour 0 is outside the nodes 1 .. 2"),
        networkRefused("NetworkNeighbourNegative", "1\t-1\n",
                       ":1: neighbour -1 is outside the nodes 1 .. 1"),
        networkRefused("NetworkNeighbourJustBeyondInt", kPath + "4\t2147483648\n",
                       ":7: neighbour 2147483648 is outside the nodes 1 .. 4"),
        networkRefused("NetworkNeighbourBeyond32Bits", "1\t4294967298\n",
                       ":1: neighbour 4294967298 is outside the nodes 1 .. 1"),
        networkRefused("NetworkNodeBeyond32Bits", kPath + "4294967301\t1\n",
                       ":7: node 4294967301 follows node 4" + std::string(kGrouping) +
                           kNoLineFor(5) + kOtherLayouts),
        networkRefused("NetworkFirstNodeBeyond32Bits", "4294967297\t1\n",
                       ":1: the first node is 4294967297" + std::string(kGrouping) + kOtherLayouts),
        networkRefused("NetworkMillionCharacterLine", kPath + std::string(1000000, 'z') + "\n",
                       ":7: no tab in '" + std::string(40, 'z') + "..." + kNoTab),
        // NUL bytes and control characters in the first field; a tab ends it.
        networkRefused("NetworkBinaryAscending", allBytes(true),
                       ":1: the node field '" + shownBytes(0, 9, true) + "' holds no number"),
        // No tab before the first line feed; each byte shows as \xNN.
        networkRefused("NetworkBinaryDescending", allBytes(false),
                       ":1: no tab in '" + shownBytes(255, 40, false) + "..." + kNoTab),
        // Numbers beyond 64 bits do not wrap around to small ones.
        networkRefused(
            "NetworkFirstNodeBeyond64Bits", "18446744073709551617\t2\n2\t1\n",
            ":1: the first node is 18446744073709551617" + std::string(kGrouping) + kOtherLayouts),
        networkRefused("NetworkNeighbourBeyond64Bits", "1\t18446744073709551618\n2\t1\n",
                       ":1: neighbour 18446744073709551618 is outside the nodes 1 .. 2"),
        // A byte-order mark is skipped at the start of the file only.
        networkRefused("NetworkByteOrderMarkOnSecondLine",
                       "1\t2\n\xef\xbb\xbf"
                       "2\t1\n",
                       ":2: the node field '\\xef\\xbb\\xbf2' holds no number"),
        {"NetworkIsADevice",
         {{"reference.txt", kHeaderOnly}},
         [] {
             RunArguments args = tinyRun();
             args.networkFile = "/dev/zero";
             return args.list();
         }(),
         "1",
         "",
         kSeedLine + "commpare: /dev/zero: cannot read the network file: it is not a regular "
                     "file or a pipe\n"},
        {"NetworkIsAFolder",
         {{"net.txt", "", true}, {"reference.txt", kHeaderOnly}},
         tinyRun().list(),
         "1",
         "",
         kSeedLine + "commpare: net.txt: cannot read the network file: it is a directory\n"},
        {"NetworkMissing",
         {{"reference.txt", kHeaderOnly}},
         tinyRun().list(),
         "1",
         "",
         kSeedLine +
             "commpare: net.txt: cannot open the network file: No such file or directory\n"},

        // The weight column under --weights: every weight that cannot weigh a link.
        weightRefused("WeightMissing", "2\t1\n",
                      "no weight: expected 'node<TAB>neighbour<TAB>weight' under --weights"),
        weightRefused("WeightEmpty", "2\t1\t\n",
                      "the weight field is empty; expected 'node<TAB>neighbour<TAB>weight'"),
        weightRefused("WeightZero", "2\t1\t0\n",
                      "weight '0' is not above 0" + std::string(kWeightsAbove0)),
        weightRefused("WeightNegative", "2\t1\t-0.5\n",
                      "weight '-0.5' is not above 0" + std::string(kWeightsAbove0)),
        weightRefused("WeightNaN", "2\t1\tnan\n",
                      "weight 'nan' is not a finite number" + std::string(kWeightsAbove0)),
        weightRefused("WeightInfinite", "2\t1\t-inf\n",
                      "weight '-inf' is not a finite number" + std::string(kWeightsAbove0)),
        weightRefused("WeightBeyondDoubles", "2\t1\t2e308\n",
                      "weight '2e308' is too large for a double" + std::string(kWeightsAbove0)),
        weightRefused("WeightBelowDoubles", "2\t1\t1e-330\n",
                      "weight '1e-330' is too small for a double and reads as 0" +
                          std::string(kWeightsAbove0)),
        weightRefused("WeightText", "2\t1\tstrong\n", "the weight field 'strong' is not a number"),
        weightRefused("WeightWithUnit", "2\t1\t2kg\r\n", "the weight field '2kg' is not a number"),
        weightRefused("NeighbourNotWholeUnderWeights", "2\t1.5\t1\n",
                      "the neighbour field '1.5' holds more than a whole number; expected "
                      "'node<TAB>neighbour<TAB>weight'"),
        weightRefused("NeighbourWithTextUnderWeights", "2\t1abc\t1\n",
                      "the neighbour field '1abc' holds more than a whole number; expected "
                      "'node<TAB>neighbour<TAB>weight'"),
        {"WeightsTotalBeyondDoubles",
         {{"net.txt", "1\t2\t1e308\n2\t1\t1e308\n"}, {"reference.txt", kOneRecord}},
         [] {
             std::vector<std::string> arguments = tinyRun().list();
             arguments.insert(arguments.begin(), "--weights");
             return arguments;
         }(),
         "1",
         "",
         kSeedLine + "commpare: net.txt: the weights total more than the largest number a "
                     "double holds (about 1.8e308); every objective sums weights, so their "
                     "total must be finite\n"},
        weightRefused("WeightNotWholeForDescriptionLength", "2\t1\t2.5\n",
                      "weight 2.5 is not a whole number; the description length (objective 9) "
                      "counts links and reads a weight w as w parallel links, so it needs "
                      "whole-number weights",
                      "9"),

        // File names that are non-ASCII, hold a line end, or run to 100,000
        // characters.
        pathRun(
            "NetworkNameNonAsciiMissing", [](RunArguments& a) { a.networkFile = "réseau網.txt"; },
            "",
            kSeedLine + "commpare: réseau網.txt: cannot open the network file: No such file or "
                        "directory\n"),
        pathRun(
            "NetworkNameWithLineEndShownOnOneLine",
            [](RunArguments& a) { a.networkFile = "net\n.txt"; }, "",
            kSeedLine + "commpare: net\\x0a.txt: cannot open the network file: No such file or "
                        "directory\n"),
        pathRun(
            "NetworkNameWithPercentSigns", [](RunArguments& a) { a.networkFile = "%s%n%x.txt"; },
            "",
            kSeedLine +
                "commpare: %s%n%x.txt: cannot open the network file: No such file or directory\n"),
        pathRun(
            "NetworkNameHuge", [&](RunArguments& a) { a.networkFile = longName; }, "",
            kSeedLine + "commpare: " + longName +
                ": cannot open the network file: File name too long\n"),

        // The reference file: the network is read and listed first.
        pathRun(
            "ReferenceMissing", [](RunArguments& a) { a.referenceFile = "absent.txt"; },
            kPathListing + "Warning: Can not open file1!\n",
            referenceRefused("absent.txt", "No such file or directory")),
        {"ReferenceIsAFolder",
         {{"net.txt", kPath}, {"reference.txt", "", true}},
         tinyRun().list(),
         "1",
         kPathListing + "Warning: Can not open file1!\n",
         referenceRefused("reference.txt", "Is a directory")},
        pathRun(
            "ReferenceNameEmpty", [](RunArguments& a) { a.referenceFile = ""; },
            kPathListing + "Warning: Can not open file1!\n",
            referenceRefused("", "No such file or directory")),
        pathRun(
            "ReferenceNameHuge", [&](RunArguments& a) { a.referenceFile = longName; },
            kPathListing + "Warning: Can not open file1!\n",
            referenceRefused(longName, "File name too long")),
        pathRun(
            "ReferenceNameNonAsciiMissing", [](RunArguments& a) { a.referenceFile = "参考.txt"; },
            kPathListing + "Warning: Can not open file1!\n",
            referenceRefused("参考.txt", "No such file or directory")),
        pathRun(
            "ReferenceIsADevice", [](RunArguments& a) { a.referenceFile = "/dev/zero"; },
            kPathListing,
            kSeedLine + "commpare: /dev/zero: cannot read the reference file: it is not a regular "
                        "file or a pipe\n"),

        // COMMPARE_SEED: decimal 0 .. 4294967295 and nothing else.
        seedRefused("SeedBeyond32Bits", "4294967296", "4294967296"),
        seedRefused("SeedNegative", "-1", "-1"),
        seedRefused("SeedNotANumber", "abc", "abc"),
        seedRefused("SeedEmpty", "", ""),
        seedRefused("SeedLeadingSpace", " 7", " 7"),
        seedRefused("SeedTrailingText", "7x", "7x"),
        seedRefused("SeedNonAscii", "７", "\\xef\\xbc\\x97"),
        seedRefused("SeedWithLineEndShownOnOneLine", "1\n2", "1\\x0a2"),
        seedRefused("SeedHuge", std::string(100000, '9'), std::string(40, '9') + "..."),

        // Parameters under which the search would never end.
        pathRun(
            "ArchiveZeroWithPopulation", [](RunArguments& a) { a.archiveSize = "0"; }, "",
            kArchiveZero),
        pathRun(
            "ArchiveEmptyTextWithPopulation", [](RunArguments& a) { a.archiveSize = ""; }, "",
            "commpare: warning: argument 2 (archiveSize) '' is not a whole number; the run uses "
            "0\n" +
                kArchiveZero),
        pathRun(
            "PopulationOneWithCrossover", [](RunArguments& a) { a.populationSize = "1"; }, "",
            kPopulationOne),
        // Mutation rate 1: only the top draw, u = 1, reaches the crossover.
        pathRun(
            "PopulationOneWhenOnlyTheTopDrawCrosses",
            [](RunArguments& a) {
                a.populationSize = "1";
                a.mutationRate = "1";
                a.crossoverRate = "0.5";
            },
            "", kPopulationOne),
        // The network-count warning comes first; the refusal still stops the run.
        pathRun(
            "PopulationOneAfterTheNetworkCountWarning",
            [](RunArguments& a) {
                a.populationSize = "1";
                a.networkCount = "";
            },
            "Error! wrong num of net.\n",
            "commpare: warning: argument 11 (networkCount) '' is not a whole number; the run "
            "uses 0\n"
            "commpare: warning: argument 11 (networkCount) 0 is ignored: the run reads the one "
            "network file given; give 1\n" +
                kPopulationOne),

        // An objective outside the table would score every candidate 0: refused
        // before the search, naming the first such id.
        pathRun(
            "UnknownSecondObjective", [](RunArguments& a) { a.secondObjective = "12"; }, "",
            kUnknownObjective("12")),
        pathRun(
            "UnknownObjectivesTheFirstIsNamed",
            [](RunArguments& a) {
                a.firstObjective = "12";
                a.secondObjective = "18";
            },
            "", kUnknownObjective("12")),
        pathRun(
            "ObjectiveNotANumber", [](RunArguments& a) { a.firstObjective = "x"; }, "",
            "commpare: warning: argument 12 (firstObjective) 'x' is not a whole number; the run "
            "uses 0\n" +
                kUnknownObjective("0")),
        [] {
            RefusedCase c = pathRun(
                "UnknownObjectiveUnderStrict", [](RunArguments& a) { a.secondObjective = "-1"; },
                "", kUnknownObjective("-1"));
            c.arguments.insert(c.arguments.begin(), "--strict");
            return c;
        }(),

        // Anything but thirteen arguments.
        countRefused("NoArguments", 0),
        countRefused("TwelveArguments", 12),
        countRefused("FourteenArguments", 14),
    };
}

class RefusedInputTest : public ::testing::TestWithParam<RefusedCase> {};

INSTANTIATE_TEST_SUITE_P(Gallery, RefusedInputTest, ::testing::ValuesIn(refusedCases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

TEST_P(RefusedInputTest, PrintsItsLineExitsWithOneAndWritesNothing) {
    const RefusedCase& c = GetParam();
    Sandbox box;
    std::vector<std::string> inputs;
    for (const InputFile& input : c.files) {
        place(box, input);
        inputs.push_back(input.name);
    }
    std::sort(inputs.begin(), inputs.end());
    RunOptions options;
    options.seed = c.seed;

    const RunOutcome outcome = box.run(c.arguments, options);
    EXPECT_TRUE(outcome.exitedWith(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(box.fileNames(), inputs) << "a refused run left a file behind";
}

// "r+" needs write permission, which root always has: the case is only
// observable for an ordinary user.
TEST(RefusedInput, ReadOnlyReferenceFileCannotBeOpenedForUpdate) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens a read-only file for update";
    }
    Sandbox box;
    box.write("net.txt", kPath);
    box.write("reference.txt", kHeaderOnly);
    ASSERT_EQ(::chmod(box.file("reference.txt").c_str(), 0444), 0);
    const RunOutcome outcome = box.run(tinyRun().list(), seeded("1"));
    EXPECT_TRUE(outcome.exitedWith(1)) << outcome.describe();
    EXPECT_EQ(outcome.out, kPathListing + "Warning: Can not open file1!\n");
    EXPECT_EQ(outcome.err, kSeedLine);
    EXPECT_EQ(box.fileNames(), (std::vector<std::string>{"net.txt", "reference.txt"}));
}

// A folder where either results file should go is found before the search:
// the network listing, then the report's one line, the file and the cause on
// standard error; nothing is written and the folder stays as it was.
TEST(RefusedInput, ResultsFileNamesTakenByAFolder) {
    const RunArguments args = tinyRun();
    const struct {
        std::string name;
        const char* what;
    } cases[] = {{args.resultFileName(), "cannot write the results file"},
                 {args.jsonFileName(), "cannot write the JSON results"}};
    for (const auto& c : cases) {
        Sandbox box;
        box.write("net.txt", kPath);
        box.write("reference.txt", kOneRecord);
        std::filesystem::create_directory(box.file(c.name));
        const RunOutcome outcome = box.run(args.list(), seeded("1"));
        EXPECT_TRUE(outcome.exitedWith(1)) << outcome.describe();
        EXPECT_EQ(outcome.out, kPathListing + "Warning: Can not open the file!\n") << c.name;
        EXPECT_EQ(outcome.err,
                  kSeedLine + "commpare: " + c.name + ": " + c.what + ": Is a directory\n");
        EXPECT_EQ(box.fileNames(), (std::vector<std::string>{"net.txt", c.name, "reference.txt"}));
        EXPECT_TRUE(std::filesystem::is_empty(box.file(c.name)));
    }
}

// ---------------------------------------------------------------------------
// Odd inputs that are accepted: the run matches, byte for byte, the same run
// on a plain input that means the same.

struct RunSetup {
    std::vector<InputFile> files;
    RunArguments arguments;
};

struct EquivalentCase {
    std::string name;
    RunSetup odd;
    RunSetup plain;
    // Standard error lines of the odd run beyond the plain run's, each given
    // by a part of its text.
    std::vector<std::string> warnings = {};
};

void PrintTo(const EquivalentCase& c, std::ostream* os) {
    *os << c.name;
}

struct CompletedRun {
    RunOutcome outcome;
    std::string results;
    json summary;  // without the clock figure and the argument texts
    std::vector<std::string> files;
};

CompletedRun runToCompletion(const RunSetup& setup) {
    Sandbox box;
    for (const InputFile& input : setup.files) {
        place(box, input);
    }
    CompletedRun run;
    run.outcome = box.run(setup.arguments.list(), seeded("1"));
    run.files = box.fileNames();
    if (box.exists(setup.arguments.resultFileName())) {
        run.results = box.read(setup.arguments.resultFileName());
    }
    if (box.exists(setup.arguments.jsonFileName())) {
        run.summary = json::parse(box.read(setup.arguments.jsonFileName()), nullptr, false);
        if (run.summary.is_object()) {
            run.summary.erase("elapsedMs");
            run.summary.erase("resultsText");  // the digest of a text holding the clock
            run.summary.erase("arguments");
        }
    }
    return run;
}

// The input names plus the two results files, sorted.
std::vector<std::string> expectedFiles(const RunSetup& setup) {
    std::vector<std::string> names{setup.arguments.resultFileName(),
                                   setup.arguments.jsonFileName()};
    for (const InputFile& input : setup.files) {
        names.push_back(input.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

RunSetup pathSetup(std::string network) {
    return {{{"net.txt", std::move(network)}, {"reference.txt", kOneRecord}}, tinyRun()};
}

template <typename Change>
RunSetup pathSetupWith(Change change) {
    RunSetup setup = pathSetup(kPath);
    change(setup.arguments);
    return setup;
}

// The karate club with `reference` as reference.txt and `groundTruth` as
// "community.txt"; the NMI is taken against it.
RunSetup karateSetup(std::string reference, std::string groundTruth) {
    RunSetup setup{{{"net.txt", readFile(karateFile("karate.txt"))},
                    {"reference.txt", std::move(reference)},
                    {"community.txt", std::move(groundTruth)}},
                   tinyRun()};
    setup.arguments.measureType = "0";
    return setup;
}

// The karate example's own reference file and ground truth.
std::string karateReference() {
    return readFile(karateFile("reference.txt"));
}
std::string karateGroundTruth() {
    return readFile(karateFile("community.txt"));
}

// The karate reference file with `line` put in before its records.
std::string karateReferenceWith(const std::string& line) {
    const std::string reference = karateReference();
    const std::size_t headerEnd = reference.find('\n') + 1;
    return reference.substr(0, headerEnd) + line + reference.substr(headerEnd);
}

// The karate ground truth with every label rewritten by `relabel`.
template <typename Relabel>
std::string karateGroundTruthRelabelled(Relabel relabel) {
    std::string text;
    int lineIndex = 0;
    for (const std::string& line : splitLines(karateGroundTruth())) {
        const std::size_t tab = line.find('\t');
        text += line.substr(0, tab + 1) + relabel(line.substr(tab + 1), lineIndex++) + "\n";
    }
    return text;
}

std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no '" << from << "' in the text";
        return text;
    }
    return text.replace(at, from.size(), to);
}

std::vector<EquivalentCase> equivalentCases() {
    const std::string huge(100000, '9');
    std::string crlf;
    for (const std::string& line : splitLines(kPath)) {
        crlf += line + "\r\n";
    }
    const auto karateWith = [](std::string reference) {
        return karateSetup(std::move(reference), karateGroundTruth());
    };
    return {
        // The network file.
        {"NetworkCrlfLineEnds", pathSetup(crlf), pathSetup(kPath)},
        {"NetworkWithoutFinalLineFeed", pathSetup(kPath.substr(0, kPath.size() - 1)),
         pathSetup(kPath)},
        {"NetworkBlankLinesAtTheEnd", pathSetup(kPath + "\n \t\r\n\n"), pathSetup(kPath)},
        {"NetworkMillionCharacterWeight",
         pathSetup(replaceFirst(kPath, "1\t2\n", "1\t2\t" + std::string(1000000, '7') + "\n")),
         pathSetup(kPath)},
        {"NetworkByteOrderMark", pathSetup("\xef\xbb\xbf" + kPath), pathSetup(kPath)},
        // Text right after a number, which atoi reading ignores: the run is the
        // plain file's, with one warning naming the first such line.
        {"NetworkTextAfterNeighbour",
         pathSetup(replaceFirst(replaceFirst(kPath, "1\t2\n", "1\t2abc\n"), "3\t4\n", "3\t4x\n")),
         pathSetup(kPath),
         {"net.txt:1: the neighbour field '2abc' holds more than a whole number; the text after "
          "the number is ignored (2 lines like this); a line is 'node<TAB>neighbour'"}},
        {"NetworkNulAfterNeighbour",
         pathSetup(replaceFirst(kPath, "2\t1\n", std::string("2\t1\0\n", 5))),
         pathSetup(kPath),
         {"net.txt:2: the neighbour field '1\\x00' holds more than a whole number"}},
        {"NetworkTextAfterNode",
         pathSetup(replaceFirst(kPath, "2\t3\n", "2 x\t3\n")),
         pathSetup(kPath),
         {"net.txt:3: the node field '2 x' holds more than a whole number"}},
        {"NetworkMillionCharacterNumber",
         pathSetup(replaceFirst(kPath, "2\t1\n", "2\t" + std::string(999999, '0') + "1\n")),
         pathSetup(kPath)},

        // The reference file: no record, or a line that adds none.
        {"ReferenceEmpty", karateWith(""), karateWith(kHeaderOnly)},
        {"ReferenceBinary", karateWith(allBytes(true) + allBytes(true)), karateWith(kHeaderOnly)},
        {"ReferenceRecordWithLetters", karateWith(kHeaderOnly + "1 2 abc 0.5 3\n"),
         karateWith(kHeaderOnly)},
        {"ReferenceLettersBeforeRecords", karateWith(karateReferenceWith("1 0 0.25 x 3\n")),
         karateWith(karateReference())},
        {"ReferenceFifthFieldLettersBeforeRecords",
         karateWith(karateReferenceWith("1 0 0.0 1.0 four\n")), karateWith(karateReference())},

        // "community.txt" labels beyond the int range take the nearest int.
        {"GroundTruthLabelsBeyond32Bits",
         karateSetup(kHeaderOnly, karateGroundTruthRelabelled([](const std::string& label,
                                                                 int line) -> std::string {
                         if (label == "1") {
                             return "-99999999999999999999";
                         }
                         return line % 2 == 0 ? "4294967298" : "99999999999999999999";
                     })),
         karateSetup(kHeaderOnly, karateGroundTruthRelabelled([](const std::string& label, int) {
                         return label == "1" ? std::to_string(INT_MIN) : std::to_string(INT_MAX);
                     }))},
        {"GroundTruthByteOrderMark", karateSetup(kHeaderOnly, "\xef\xbb\xbf" + karateGroundTruth()),
         karateSetup(kHeaderOnly, karateGroundTruth())},
        {"GroundTruthBlankLines", karateSetup(kHeaderOnly, "\n\n" + karateGroundTruth() + "\n \n"),
         karateSetup(kHeaderOnly, karateGroundTruth())},

        // Argument texts convert as 32-bit unsigned reads: no digits give 0,
        // too many give 4294967295, which is -1.
        {"ExitTypeEmpty",
         pathSetupWith([](RunArguments& a) { a.exitType = ""; }),
         pathSetupWith([](RunArguments& a) { a.exitType = "0"; }),
         {"argument 1 (exitType) '' is not a whole number; the run uses 0"}},
        {"ExitTypeNonAscii",
         pathSetupWith([](RunArguments& a) { a.exitType = "七"; }),
         pathSetupWith([](RunArguments& a) { a.exitType = "0"; }),
         {"argument 1 (exitType) '\\xe4\\xb8\\x83' is not a whole number; the run uses 0"}},
        {"ExitTypeHuge",
         pathSetupWith([&](RunArguments& a) { a.exitType = huge; }),
         pathSetupWith([](RunArguments& a) { a.exitType = "-1"; }),
         {"...' lies outside the 32-bit range; the run uses -1"}},
        {"ArchiveSizeHugeIsNoLimit",
         pathSetupWith([&](RunArguments& a) { a.archiveSize = huge; }),
         pathSetupWith([](RunArguments& a) { a.archiveSize = "-1"; }),
         {"...' lies outside the 32-bit range; the run uses -1"}},
        {"GenerationCountNonAscii",
         pathSetupWith([](RunArguments& a) { a.generationCount = "２"; }),
         pathSetupWith([](RunArguments& a) { a.generationCount = "0"; }),
         {"argument 4 (generationCount) '\\xef\\xbc\\x92' is not a whole number; the run uses "
          "0"}},
        {"CrossoverRateEmpty",
         pathSetupWith([](RunArguments& a) { a.crossoverRate = ""; }),
         pathSetupWith([](RunArguments& a) { a.crossoverRate = "0"; }),
         {"argument 5 (crossoverRate) '' is not a number; the run uses 0"}},
        {"MutationRateNonAscii",
         pathSetupWith([](RunArguments& a) { a.mutationRate = "½"; }),
         pathSetupWith([](RunArguments& a) { a.mutationRate = "0"; }),
         {"argument 6 (mutationRate) '\\xc2\\xbd' is not a number; the run uses 0"}},
        {"SelectionTypeHuge",
         pathSetupWith([&](RunArguments& a) { a.selectionType = huge; }),
         pathSetupWith([](RunArguments& a) { a.selectionType = "-1"; }),
         {"...' lies outside the 32-bit range; the run uses -1"}},
        // The network may be named in any bytes; its results files follow it.
        {"NetworkNameNonAscii",
         [] {
             RunSetup setup = pathSetup(kPath);
             setup.files[0].name = "réseau網.txt";
             setup.arguments.networkFile = "réseau網.txt";
             return setup;
         }(),
         pathSetup(kPath)},
        // A population of 1 runs when no draw can reach the crossover.
        {"PopulationOneWithoutCrossover",
         pathSetupWith([](RunArguments& a) {
             a.populationSize = "1";
             a.crossoverRate = "";
         }),
         pathSetupWith([](RunArguments& a) {
             a.populationSize = "1";
             a.crossoverRate = "0";
         }),
         {"argument 5 (crossoverRate) '' is not a number; the run uses 0"}},
    };
}

class EquivalentInputTest : public ::testing::TestWithParam<EquivalentCase> {};

INSTANTIATE_TEST_SUITE_P(Gallery, EquivalentInputTest, ::testing::ValuesIn(equivalentCases()),
                         [](const ::testing::TestParamInfo<EquivalentCase>& info) {
                             return info.param.name;
                         });

TEST_P(EquivalentInputTest, RunsAsOnThePlainInput) {
    const EquivalentCase& c = GetParam();
    const CompletedRun odd = runToCompletion(c.odd);
    const CompletedRun plain = runToCompletion(c.plain);
    ASSERT_TRUE(plain.outcome.exitedWith(0)) << "plain input: " << plain.outcome.describe();
    ASSERT_TRUE(odd.outcome.exitedWith(0)) << odd.outcome.describe();
    EXPECT_EQ(odd.outcome.out, plain.outcome.out);
    // Standard error: the plain run's lines in order, with the odd run's
    // warnings among them.
    std::vector<std::string> extra;
    const std::vector<std::string> plainLines = splitLines(plain.outcome.err);
    std::size_t next = 0;
    for (const std::string& line : splitLines(odd.outcome.err)) {
        if (next < plainLines.size() && line == plainLines[next]) {
            ++next;
        } else {
            extra.push_back(line);
        }
    }
    EXPECT_EQ(next, plainLines.size()) << odd.outcome.err;
    ASSERT_EQ(extra.size(), c.warnings.size()) << odd.outcome.err;
    for (std::size_t i = 0; i < extra.size(); ++i) {
        EXPECT_TRUE(extra[i].starts_with("commpare: warning: ")) << extra[i];
        EXPECT_NE(extra[i].find(c.warnings[i]), std::string::npos) << extra[i];
    }
    EXPECT_EQ(maskUsedTime(odd.results), maskUsedTime(plain.results));
    EXPECT_TRUE(odd.summary.is_object());
    EXPECT_EQ(odd.summary, plain.summary);
    EXPECT_EQ(odd.files, expectedFiles(c.odd));
}

// With no reference record every solution keeps the distance the search
// starts from; the empty, binary and letters-only files above run like this.
TEST(AcceptedInput, ReferenceWithoutRecordsLeavesTheStartDistance) {
    const RunSetup setup = karateSetup(kHeaderOnly, karateGroundTruth());
    const CompletedRun run = runToCompletion(setup);
    ASSERT_TRUE(run.outcome.exitedWith(0)) << run.outcome.describe();
    EXPECT_EQ(readMaxDistanceReport(run.results, 0).solution.distance, "10000.000000");
}

// A mutation rate above 1 takes every draw, the top one included, so a
// population of 1 never needs two offspring and is not refused.
TEST(AcceptedInput, PopulationOneRunsWhenEveryDrawMutates) {
    const RunSetup setup = pathSetupWith([](RunArguments& a) {
        a.populationSize = "1";
        a.mutationRate = "1.5";
        a.crossoverRate = "0.5";
    });
    const CompletedRun run = runToCompletion(setup);
    EXPECT_TRUE(run.outcome.exitedWith(0)) << run.outcome.describe();
    EXPECT_EQ(
        run.outcome.err,
        "commpare: warning: argument 6 (mutationRate) 1.5 lies outside 0 to 1; the run "
        "compares draws in [0, 1] against it as given; a rate is a probability from 0 to 1\n" +
            kSeedLine +
            "commpare: warning: every archive member ended with the objective values (0, "
            "1): objectives 16 and 17 did not conflict on this network, so the front is a "
            "single point\n");
    EXPECT_EQ(run.files, expectedFiles(setup));
}

// ---------------------------------------------------------------------------
// "community.txt" with nodes the network does not have and numbers beyond the
// int range: the run completes and the NMI is the one the definition gives,
// each number clamped to the int range, every listed node counted in its
// community's size but overlapping no decoded community unless it is a node of
// the network.

int clampedField(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

ReferenceLayout clampedGroundTruth(const std::string& text, int nodeCount) {
    std::map<int, std::vector<int>> byLabel;
    for (const std::string& line : splitLines(text)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const long long node = clampedField(line.substr(0, tab));
        byLabel[clampedField(line.substr(tab + 1))].push_back(
            static_cast<int>(std::max<long long>(node - 1, INT_MIN)));
    }
    ReferenceLayout layout;
    for (auto& [label, nodes] : byLabel) {
        const double share = static_cast<double>(nodes.size()) / nodeCount;
        layout.entropy -= share * std::log(share);
        layout.groups.push_back(std::move(nodes));
    }
    return layout;
}

struct GroundTruthCase {
    std::string name;
    std::string extraLines;  // appended to the karate ground truth
};

void PrintTo(const GroundTruthCase& c, std::ostream* os) {
    *os << c.name;
}

class OddGroundTruthTest : public ::testing::TestWithParam<GroundTruthCase> {};

INSTANTIATE_TEST_SUITE_P(
    Gallery, OddGroundTruthTest,
    ::testing::Values(
        GroundTruthCase{"NegativeNodes", "-1\t1\n-7\t2\n-2147483648\t2\n-99999999999\t1\n"},
        GroundTruthCase{"NodeZero", "0\t1\n"},
        GroundTruthCase{"NodesBeyondTheNetwork", "35\t1\n36\t2\n1000\t2\n"},
        GroundTruthCase{"NodesBeyond32Bits", "4294967297\t1\n99999999999999999999\t2\n"},
        GroundTruthCase{"NewLabelsBeyond32Bits",
                        "35\t4294967296\n36\t-4294967296\n1\t99999999999999999999\n"},
        GroundTruthCase{"NodeListedTwice", "3\t1\n3\t2\n"}),
    [](const ::testing::TestParamInfo<GroundTruthCase>& info) { return info.param.name; });

TEST_P(OddGroundTruthTest, RunCompletesWithTheDefinedNmi) {
    const std::string groundTruth = karateGroundTruth() + GetParam().extraLines;
    const RunSetup setup = karateSetup(karateReference(), groundTruth);
    Sandbox box;
    for (const InputFile& input : setup.files) {
        place(box, input);
    }
    const RunOutcome outcome = box.run(setup.arguments.list(), seeded("1"));
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    // The odd lines do not give one label to each node 1..34: said once.
    EXPECT_TRUE(outcome.err.starts_with(
        kSeedLine +
        "commpare: warning: community.txt: the ground truth should give one label to "
        "each of the nodes 1..34, but "))
        << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;

    const MaxDistanceReport report =
        readMaxDistanceReport(box.read(setup.arguments.resultFileName()), 0);
    ASSERT_FALSE(report.communities.empty());
    const double expected = plainNmi(clampedGroundTruth(groundTruth, 34), report.communities, 34);
    EXPECT_EQ(report.nmi, printed("%f", expected));

    const json summary = json::parse(box.read(setup.arguments.jsonFileName()), nullptr, false);
    ASSERT_TRUE(summary.is_object());
    ASSERT_TRUE(summary["reported"]["NMI"].is_number());
    EXPECT_NEAR(summary["reported"]["NMI"].get<double>(), expected, 1e-12);
}

// A negative population builds nothing, as a population of 0 does: the run
// completes with an empty archive, and a warning says so.
TEST(AcceptedInput, NegativePopulationRunsWithAnEmptyArchive) {
    for (const std::string& population :
         std::vector<std::string>{"-1", std::string(100000, '9'), "0"}) {
        const RunSetup setup =
            pathSetupWith([&](RunArguments& a) { a.populationSize = population; });
        const CompletedRun run = runToCompletion(setup);
        ASSERT_TRUE(run.outcome.exitedWith(0)) << run.outcome.describe();
        const std::string tooLarge = "commpare: warning: argument 3 (populationSize) '" +
                                     std::string(40, '9') +
                                     "...' lies outside the 32-bit range; the run uses -1\n";
        const std::string noCandidate =
            "commpare: warning: argument 3 (populationSize) " +
            std::string(population == "0" ? "0" : "-1") +
            " makes no candidate: the archive stays empty and the results list nothing; give a "
            "population of at least 1\n";
        EXPECT_EQ(run.outcome.err,
                  (population.size() > 2 ? tooLarge : "") + noCandidate + kSeedLine);
        EXPECT_EQ(readConsole(run.outcome.out).rest,
                  "Error. There are no individual with expected community number!\n");
        EXPECT_EQ(run.summary["archive"], json::array());
        EXPECT_EQ(run.files, expectedFiles(setup));
    }
}

// Each "community.txt" line without a tab is named once on standard error,
// however many times the file is read.
TEST(AcceptedInput, GroundTruthLineWithoutTabWarnsOnce) {
    const std::string groundTruth = karateGroundTruth() + "35 1\n";
    const CompletedRun run = runToCompletion(karateSetup(karateReference(), groundTruth));
    ASSERT_TRUE(run.outcome.exitedWith(0)) << run.outcome.describe();
    EXPECT_EQ(run.outcome.err,
              kSeedLine +
                  "commpare: warning: community.txt:35: no tab in '35 1'; expected "
                  "'node<TAB>label'; line "
                  "skipped\n");
}

// ---------------------------------------------------------------------------
// --strict: each warning about the arguments or inputs of an otherwise
// accepted run becomes an error line, exit status 2, and no results file
// appears.

struct StrictCase {
    std::string name;
    RunSetup setup;
    std::vector<std::string> extraArguments;
    std::string errorLine;  // the warning's text, as the one error line
};

void PrintTo(const StrictCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<StrictCase> strictCases() {
    return {
        {"PopulationZero",
         pathSetupWith([](RunArguments& a) { a.populationSize = "0"; }),
         {},
         "argument 3 (populationSize) 0 makes no candidate: the archive stays empty and the "
         "results list nothing; give a population of at least 1"},
        {"PopulationNegative",
         pathSetupWith([](RunArguments& a) { a.populationSize = "-5"; }),
         {},
         "argument 3 (populationSize) -5 makes no candidate: the archive stays empty and the "
         "results list nothing; give a population of at least 1"},
        {"MissingTruthFile",
         pathSetupWith([](RunArguments& a) { a.measureType = "0"; }),
         {"--truth", "absent.txt"},
         "absent.txt"},
        {"TextAfterANumber",
         pathSetup(replaceFirst(kPath, "1\t2\n", "1\t2abc\n")),
         {},
         "net.txt:1: the neighbour field '2abc' holds more than a whole number; the text after "
         "the number is ignored; a line is 'node<TAB>neighbour'"},
        {"EdgeListedOneWay",
         pathSetup("1\t2\n2\t1\n2\t3\n3\t2\n3\t4\n4\t3\n4\t1\n"),
         {},
         "net.txt"},
    };
}

class StrictRun : public ::testing::TestWithParam<StrictCase> {};

INSTANTIATE_TEST_SUITE_P(Warnings, StrictRun, ::testing::ValuesIn(strictCases()),
                         [](const auto& info) { return info.param.name; });

TEST_P(StrictRun, StopsWithTheWarningsLineAndNoResults) {
    const StrictCase& c = GetParam();
    Sandbox box;
    for (const InputFile& input : c.setup.files) {
        place(box, input);
    }
    // Without --strict the run completes with the warning.
    std::vector<std::string> arguments = c.setup.arguments.list();
    arguments.insert(arguments.end(), c.extraArguments.begin(), c.extraArguments.end());
    const RunOutcome warned = box.run(arguments, seeded("1"));
    ASSERT_TRUE(warned.exitedWith(0)) << warned.describe();
    EXPECT_NE(warned.err.find("commpare: warning: "), std::string::npos) << warned.err;
    EXPECT_NE(warned.err.find(c.errorLine), std::string::npos) << warned.err;
    std::filesystem::remove(box.file(c.setup.arguments.resultFileName()));
    std::filesystem::remove(box.file(c.setup.arguments.jsonFileName()));

    arguments.insert(arguments.begin(), "--strict");
    const RunOutcome stopped = box.run(arguments, seeded("1"));
    EXPECT_TRUE(stopped.exitedWith(2)) << stopped.describe();
    const std::string prefix = "commpare: error (--strict): ";
    const std::size_t at = stopped.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find(c.errorLine, at), std::string::npos) << stopped.err;
    EXPECT_EQ(stopped.err.find("commpare: warning: "), std::string::npos) << stopped.err;
    std::vector<std::string> inputs;
    for (const InputFile& input : c.setup.files) {
        inputs.push_back(input.name);
    }
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(box.fileNames(), inputs) << "no results file";
}

// Objectives that did not conflict are a finding about the pair, not a fault
// of the input: under --strict the run still completes with the warning.
TEST(StrictRunWithoutWarnings, ObjectivesThatDoNotConflictStillComplete) {
    RunSetup setup = pathSetupWith([](RunArguments& a) {
        a.populationSize = "1";
        a.crossoverRate = "0";
    });
    Sandbox box;
    for (const InputFile& input : setup.files) {
        place(box, input);
    }
    std::vector<std::string> arguments = setup.arguments.list();
    arguments.push_back("--strict");
    const RunOutcome run = box.run(arguments, seeded("1"));
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.err, kSeedLine +
                           "commpare: warning: every archive member ended with the objective "
                           "values (0, 1): objectives 16 and 17 did not conflict on this "
                           "network, so the front is a single point\n");
    EXPECT_EQ(box.fileNames(), expectedFiles(setup));
}

// A run without a warning is the same run under --strict, byte for byte.
TEST(StrictRunWithoutWarnings, WritesTheSameFiles) {
    const RunSetup setup = karateSetup(karateReference(), karateGroundTruth());
    Sandbox plain;
    Sandbox strict;
    for (const InputFile& input : setup.files) {
        place(plain, input);
        place(strict, input);
    }
    const RunOutcome a = plain.run(setup.arguments.list(), seeded("3"));
    std::vector<std::string> arguments = setup.arguments.list();
    arguments.push_back("--strict");
    const RunOutcome b = strict.run(arguments, seeded("3"));
    ASSERT_TRUE(a.exitedWith(0)) << a.describe();
    ASSERT_TRUE(b.exitedWith(0)) << b.describe();
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    // All but the clock's line.
    auto untimed = [&](const Sandbox& box) {
        std::string text;
        for (const std::string& line : splitLines(box.read(setup.arguments.resultFileName()))) {
            if (!line.starts_with("the used time")) {
                text += line + "\n";
            }
        }
        return text;
    };
    EXPECT_EQ(untimed(plain), untimed(strict));
}

}  // namespace
}  // namespace commpare::e2e
