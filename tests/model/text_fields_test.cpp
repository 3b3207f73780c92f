/*
 * Checks the text helpers against literal inputs and results: number parsing, display of raw
 * bytes, and line splitting. The digit scanner takes a limit and reports value, length and whether
 * it saturated; the integer parsers are then held to the same clamping at the 64-bit and int
 * ranges. The table-driven tests stream the input text on failure, which identifies the row.
 */
#include "model/text_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace commpare {
namespace {

TEST(TextFields, LeadingIntegerReadsLikeAtoiAndClampsHugeValues) {
    struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"12", 12},
                 {"  -7x", -7},
                 {"+3\r", 3},
                 {"", std::nullopt},
                 {"abc", std::nullopt},
                 {"-", std::nullopt},
                 {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN},
                 {"999999999999999999999999", INT_MAX}};
    for (const auto& c : cases) {
        // Comparing whole optionals keeps "no number" apart from a parsed 0. The two long positive
        // rows differ in kind: 99999999999 still fits in 64 bits but not in int, while the longest
        // row fits in neither.
        EXPECT_EQ(parseLeadingInt(c.text), c.value) << c.text;
    }
}

// Digits past the limit saturate at it, also where the next step would wrap
// around 2^64 (18446744073709551617 is 1 modulo 2^64).
TEST(TextFields, DigitsSaturateInsteadOfWrapping) {
    struct {
        const char* text;
        std::uint64_t limit;
        std::uint64_t value;
        bool saturated;
    } cases[] = {{"18446744073709551615", UINT64_MAX, UINT64_MAX, false},
                 {"18446744073709551616", UINT64_MAX, UINT64_MAX, true},
                 {"18446744073709551617", UINT64_MAX, UINT64_MAX, true},
                 {"18446744073709551617", INT64_MAX, INT64_MAX, true},
                 {"36893488147419103233", UINT64_MAX, UINT64_MAX, true},
                 {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu, false},
                 {"4294967296", 0xFFFFFFFFu, 0xFFFFFFFFu, true},
                 {"7", 5, 5, true}};
    for (const auto& c : cases) {
        const DigitRun run = scanDigits(c.text, c.limit);
        EXPECT_EQ(run.value, c.value) << c.text;
        EXPECT_EQ(run.saturated, c.saturated) << c.text;
        // The length covers the whole digit run even after saturation: "7" with limit 5 gives
        // value 5 and length 1.
        EXPECT_EQ(run.length, std::string_view(c.text).size()) << c.text;
    }
    EXPECT_EQ(parseLeadingInteger("18446744073709551617"), INT64_MAX);
    // Both signs stop at the same magnitude, so the negative result is -INT64_MAX, one above
    // INT64_MIN.
    EXPECT_EQ(parseLeadingInteger("-18446744073709551617"), -INT64_MAX);
}

// Messages show every byte that is not printable ASCII as \xNN; a file name
// keeps its UTF-8 letters and shows control characters so.
TEST(TextFields, MessagesShowUnprintableBytesAsHex) {
    const std::string mark = "\xef\xbb\xbf";
    // The length 4 is spelled out because the literal holds a zero byte; without it the string
    // would end after "1".
    EXPECT_EQ(excerpt(mark + std::string("1\0\t\x7f", 4)), "\\xef\\xbb\\xbf1\\x00\\x09\\x7f");
    EXPECT_EQ(excerpt(std::string(41, 'a')), std::string(40, 'a') + "...");
    EXPECT_EQ(printableName("r\xc3\xa9seau\n.txt"), "r\xc3\xa9seau\\x0a.txt");
    EXPECT_EQ(withoutByteOrderMark(mark + "1\t2"), "1\t2");
    // Two of the mark's three bytes do not count as a mark and must stay.
    EXPECT_EQ(withoutByteOrderMark(mark.substr(0, 2) + "1"), mark.substr(0, 2) + "1");
}

TEST(TextFields, LinesDropTheCarriageReturnBeforeTheLineFeed) {
    EXPECT_EQ(splitLines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    // A final line feed ends the last line and opens no empty one, while the blank line inside the
    // text above is kept.
    EXPECT_EQ(splitLines("a\n"), (std::vector<std::string_view>{"a"}));
    EXPECT_TRUE(splitLines("").empty());
}

}  // namespace
}  // namespace commpare
