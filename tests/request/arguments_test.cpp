/*
 * Checks how the command line's positional texts become a RunRequest, and the helpers that work on
 * such values: the result file's name, the mutation count, the test for a search that could not
 * finish, and the seed. Arguments are read leniently, so text without a number becomes 0, while
 * readIntegerArgument reports beside the same value whether the text was whole and in range. The
 * seed is read strictly and throws InputError.
 */
#include "request/arguments.h"

#include <gtest/gtest.h>

#include <climits>

#include "model/input_error.h"
#include "request/run_checks.h"
#include "request/seed.h"
#include "search/variation.h"

namespace commpare {
namespace {

// Text too large for 32 unsigned bits becomes the maximum, 4294967295, which is -1 as an int; a
// minus sign does not change that, so "-4294967296" is -1 too. What fits is negated modulo 2^32:
// "-4294967295" gives 1. A leading zero does not mean octal.
TEST(ConvertInteger, ReadsAs32BitStrtoul) {
    struct {
        const char* text;
        int value;
    } cases[] = {{"abc", 0},
                 {"", 0},
                 {"-3", -3},
                 {"08", 8},
                 {" 7x", 7},
                 {"+12", 12},
                 {"\t\n42", 42},
                 {"4294967295", -1},
                 {"4294967296", -1},
                 {"99999999999999999999999", -1},
                 {"2147483648", INT32_MIN},
                 {"-4294967295", 1},
                 {"-4294967296", -1},
                 {"- 5", 0},
                 {"3.9", 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(convertInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ConvertReal, ReadsAsStrtod) {
    EXPECT_EQ(convertReal("x"), 0.0);
    EXPECT_EQ(convertReal("0.8"), 0.8);
    EXPECT_EQ(convertReal(" 1e-1abc"), 0.1);
}

// argv[0] is the program name and is skipped. "abc" and "x" show that unreadable numbers come
// through as 0 rather than stopping the conversion.
TEST(ConvertArguments, TakesEveryPositionInOrder) {
    const char* argv[] = {"commpare", "1",       "2", "abc", "4", "0.5", "x",
                          "net.txt",  "ref.txt", "9", "10",  "2", "08",  "-2"};
    const RunRequest p = convertArguments(argv);
    EXPECT_EQ(p.exitType, 1);
    EXPECT_EQ(p.archiveSize, 2);
    EXPECT_EQ(p.populationSize, 0);
    EXPECT_EQ(p.generationCount, 4);
    EXPECT_EQ(p.crossoverRate, 0.5);
    EXPECT_EQ(p.mutationRate, 0.0);
    EXPECT_EQ(p.networkFile, "net.txt");
    EXPECT_EQ(p.referenceFile, "ref.txt");
    EXPECT_EQ(p.measureType, 9);
    EXPECT_EQ(p.selectionType, 10);
    EXPECT_EQ(p.networkCount, 2);
    EXPECT_EQ(p.firstObjective, 8);
    EXPECT_EQ(p.secondObjective, -2);
    EXPECT_EQ(resultFileName(p.networkFile, p.firstObjective, p.secondObjective),
              "net.txt_8_-2_result.txt");
}

// The folder stays in the name, so the result lands beside the network file; the 5000-character
// name shows that no short buffer cuts it.
TEST(ResultFileName, KeepsTheWholeNetworkPath) {
    EXPECT_EQ(resultFileName("data/net.txt", 8, 1), "data/net.txt_8_1_result.txt");
    EXPECT_EQ(resultFileName("g.txt", 3, 11), "g.txt_3_11_result.txt");
    const std::string longName(5000, 'n');
    EXPECT_EQ(resultFileName(longName, 16, 17), longName + "_16_17_result.txt");
}

// The cases sit on both sides of each band's edge. They agree with integer division by 2 below 20
// nodes, then by 3, 5, 50, 200 and, from 10000 on, 1000. The count therefore falls at an edge: 49
// nodes give 16, 50 give 10.
TEST(MutationCount, FollowsTheNodeCountBands) {
    struct {
        int nodes;
        int count;
    } cases[] = {{0, 0},   {1, 0},   {15, 7},   {19, 9},   {20, 6},    {49, 16},    {50, 10},
                 {99, 19}, {100, 2}, {999, 19}, {1000, 5}, {9999, 49}, {10000, 10}, {100000, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(mutationCountFor(c.nodes), c.count) << c.nodes;
    }
}

SearchSettings withRates(int archive, int population, double crossover, double mutation) {
    SearchSettings p;
    p.archiveSize = archive;
    p.populationSize = population;
    p.crossoverRate = crossover;
    p.mutationRate = mutation;
    return p;
}

// A draw u is one of 0 to 32767 over 32767; below the mutation rate it mutates, and in the window
// of the crossover rate above that it crosses. One offspring gives a crossing draw no pair. For
// mutation 0.3 and crossover 1e-9 the nearest draws are 9830 and 9831, about 0.299997 and
// 0.300027, so none falls into the window.
TEST(EndlessLoops, RefusesOnlyParametersThatCannotFinish) {
    struct {
        SearchSettings parameters;
        bool refused;
    } cases[] = {
        {withRates(0, 5, 0.8, 0.2), true},                 // nothing can ever be drawn
        {withRates(0, 0, 0.8, 0.2), false},                // nothing is ever drawn
        {withRates(-1, 5, 0.8, 0.2), false},               // negative size: no limit
        {withRates(10, 1, 0.8, 0.2), true},                // crossover needs two offspring
        {withRates(10, 1, 0.0, 0.2), false},               // never crosses
        {withRates(10, 1, 0.5, 1.5), false},               // every draw mutates
        {withRates(10, 1, 0.5, 1.0), true},                // the draw 32767 (u = 1.0) crosses
        {withRates(10, 1, 0.5, 1.0 - 1.0 / 32767), true},  // only the draw 32767 crosses
        {withRates(10, 1, 1e-9, 0.3), false},              // the window holds no draw
        {withRates(10, 2, 0.8, 0.2), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(endlessLoopReason(c.parameters).has_value(), c.refused)
            << c.parameters.archiveSize << " " << c.parameters.populationSize << " "
            << c.parameters.crossoverRate << " " << c.parameters.mutationRate;
    }
}

// Digits alone are accepted: the sign, blank and trailing letters that convertInteger lets pass
// are refused here, as is 2^32, one past the largest seed.
TEST(Seed, TakesTheEnvironmentOrRefusesIt) {
    EXPECT_EQ(chooseSeed("0"), 0u);
    EXPECT_EQ(chooseSeed("4294967295"), 4294967295u);
    EXPECT_EQ(chooseSeed("0042"), 42u);
    for (const char* bad : {"", "-1", "4294967296", "12a", " 1", "1.0", "0x10"}) {
        EXPECT_THROW(chooseSeed(bad), InputError) << bad;
    }
    try {
        chooseSeed("abc");
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(),
                     "COMMPARE_SEED: expected a decimal number from 0 to 4294967295, got 'abc'");
    }
}

// A control character is shown as \x and two hex digits, which keeps the message on one line; the
// 2 after \x0a is the input's own digit.
TEST(Seed, RefusalStaysOnOneLine) {
    try {
        chooseSeed("1\n2\x01");
        FAIL();
    } catch (const InputError& error) {
        EXPECT_STREQ(
            error.what(),
            "COMMPARE_SEED: expected a decimal number from 0 to 4294967295, got '1\\x0a2\\x01'");
    }
}

TEST(Seed, RunsStartedTogetherGetDifferentSeeds) {
    // The clock part changes between calls even within one second.
    EXPECT_NE(chooseSeed(nullptr), chooseSeed(nullptr));
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

// whole and inRange are independent: text without a number is not whole yet counts as in range,
// and a number beyond int is whole but out of range.
TEST(IntegerArgument, TellsWholeNumbersAndTheir32BitRange) {
    struct {
        const char* text;
        int value;
        bool whole;
        bool inRange;
    } cases[] = {
        {"42", 42, true, true},
        {" +7", 7, true, true},
        {"-2147483648", INT_MIN, true, true},
        {"2147483647", INT_MAX, true, true},
        {"2147483648", INT_MIN, true, false},  // wraps as the 32-bit reading does
        {"99999999999", -1, true, false},
        {"abc", 0, false, true},
        {"", 0, false, true},
        {"7x", 7, false, true},
        {"1.5", 1, false, true},
        {"-", 0, false, true},
    };
    for (const auto& c : cases) {
        const IntegerArgument argument = readIntegerArgument(c.text);
        EXPECT_EQ(argument.value, c.value) << c.text;
        EXPECT_EQ(argument.value, convertInteger(c.text)) << c.text;
        EXPECT_EQ(argument.whole, c.whole) << c.text;
        EXPECT_EQ(argument.inRange, c.inRange) << c.text;
    }
}

}  // namespace
}  // namespace commpare
