#include "model/text_fields.h"

#include <gtest/gtest.h>

#include <climits>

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
        EXPECT_EQ(parseLeadingInt(c.text), c.value) << c.text;
    }
}

TEST(TextFields, LinesDropTheCarriageReturnBeforeTheLineFeed) {
    EXPECT_EQ(splitLines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
    EXPECT_EQ(splitLines("a\n"), (std::vector<std::string_view>{"a"}));
    EXPECT_TRUE(splitLines("").empty());
}

}  // namespace
}  // namespace commpare
