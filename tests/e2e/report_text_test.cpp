// The readers of printed text that the end-to-end tests rely on: they must
// reject what the tool would never print, or the tests above them pass on
// garbage.

#include "report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commpare::e2e {
namespace {

// One printed line, the printf-style pattern it is held against and the expected verdict. `fields`
// holds the text of each conversion in pattern order, so "结点对3,15" gives "3" and "15"; it stays
// empty for lines that must be refused.
struct PrintedCase {
    const char* line;
    const char* pattern;
    bool matches;
    std::vector<std::string> fields;
};

TEST(ReportTextReaders, MatchPrintedTakesOnlyWhatPrintfWrites) {
    // %f must show exactly six decimals, so 0.43, 0.4315080 and 1 are all refused, while nan and
    // inf have no decimals to count. Spaces in the pattern are literal, including a trailing one.
    const PrintedCase cases[] = {
        {"NMI is 0.431508", "NMI is %f", true, {"0.431508"}},
        {"NMI is -0.629787", "NMI is %f", true, {"-0.629787"}},
        {"NMI is -nan", "NMI is %f", true, {"-nan"}},
        {"NMI is inf", "NMI is %f", true, {"inf"}},
        {"NMI is 0.43", "NMI is %f", false, {}},
        {"NMI is 0.4315080", "NMI is %f", false, {}},
        {"NMI is 1", "NMI is %f", false, {}},
        {"NMI is 0.431508 ", "NMI is %f", false, {}},
        {"the used time: 12 ", "the used time: %d ", true, {"12"}},
        {"the used time: 12", "the used time: %d ", false, {}},
        {"the used time:  ", "the used time: %d ", false, {}},
        {"结点对3,15", "结点对%d,%d", true, {"3", "15"}},
        {"0.000000, 1.000000", "%f, %f", true, {"0.000000", "1.000000"}},
        {"0.000000,1.000000", "%f, %f", false, {}},
    };
    for (const PrintedCase& c : cases) {
        std::vector<std::string> fields;
        EXPECT_EQ(matchPrinted(c.line, c.pattern, fields), c.matches) << c.line;
        // After a refusal the content of `fields` is left open, so it is compared for matches
        // only.
        if (c.matches) {
            EXPECT_EQ(fields, c.fields) << c.line;
        }
    }
}

// "0-2-5" fails because nothing follows the 5, and "1 21  0 " because its second space has no
// number before it. Empty text is refused too, not read as an empty list.
TEST(ReportTextReaders, NumberListsNeedTheSeparatorAfterEveryNumber) {
    EXPECT_EQ(numbersEachFollowedBy("1 21 0 ", ' '), (std::vector<int>{1, 21, 0}));
    EXPECT_EQ(numbersEachFollowedBy("0-2-5-", '-'), (std::vector<int>{0, 2, 5}));
    EXPECT_FALSE(numbersEachFollowedBy("0-2-5", '-'));
    EXPECT_FALSE(numbersEachFollowedBy("1 21  0 ", ' '));
    EXPECT_FALSE(numbersEachFollowedBy("", ' '));
}

// Only 1625 turns into the star: the space after it and the generation figure 5 survive.
TEST(ReportTextReaders, MaskUsedTimeHidesOnlyTheClockFigure) {
    EXPECT_EQ(maskUsedTime("a\nthe used time: 1625 \nthe running generation: 5\n"),
              "a\nthe used time: * \nthe running generation: 5\n");
    EXPECT_EQ(maskUsedTime("no clock here\n"), "no clock here\n");
}

}  // namespace
}  // namespace commpare::e2e
