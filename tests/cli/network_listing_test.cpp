/*
 * Compares the text of the network listing byte for byte, in UTF-8 and in GBK, and checks how the
 * console encoding is chosen from locale names and environment variables. Listings are printed
 * into a memory stream, so no file or terminal is involved. The environment test changes variables
 * of the whole process and unsets them as it goes.
 */
#include "cli/network_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/network_reader.h"

namespace commpare {
namespace {

// The stream sets data and size when it is flushed or closed, so fclose must come before they are
// read. The buffer then belongs to the caller and is freed after the copy.
std::string listing(const Network& network, bool gbk) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    printNetworkListing(network, out, gbk);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

// Input nodes count from 1 and printed ones from 0; each direction of a link is an entry of its
// own, so two links give a count of 4.
TEST(NetworkListing, PrintsCountsEveryEntryAndTheEndWithoutLineFeed) {
    const Network path = parseNetwork("1\t2\n2\t1\n2\t3\n3\t2\n", "p");
    EXPECT_EQ(
        listing(path, false),
        "网络的边数4\n网络的点数3\n结点对0,1\n结点对1,0\n结点对1,2\n结点对2,1\nthis is the end!");
    // The literals are split after the escapes because a hex escape takes in all hex digits that
    // follow: "\xFD4" would be read as one escape.
    EXPECT_EQ(listing(path, true),
              "\xCD\xF8\xC2\xE7\xB5\xC4\xB1\xDF\xCA\xFD"
              "4\n"
              "\xCD\xF8\xC2\xE7\xB5\xC4\xB5\xE3\xCA\xFD"
              "3\n"
              "\xBD\xE1\xB5\xE3\xB6\xD4"
              "0,1\n"
              "\xBD\xE1\xB5\xE3\xB6\xD4"
              "1,0\n"
              "\xBD\xE1\xB5\xE3\xB6\xD4"
              "1,2\n"
              "\xBD\xE1\xB5\xE3\xB6\xD4"
              "2,1\nthis is the end!");
}

TEST(NetworkListing, LargeListingsSurviveTheBufferBoundary) {
    std::string text = "1\t2\n";
    for (int i = 0; i < 20000; ++i) {
        text += "2\t1\n";
    }
    const std::string out = listing(parseNetwork(text, "big"), false);
    EXPECT_TRUE(out.ends_with("结点对1,0\n结点对1,0\nthis is the end!"));
    // All 20001 entry lines have the same length, and the closing text adds 16 bytes, so a lost or
    // doubled piece changes the total.
    EXPECT_EQ(out.size(), std::string("网络的边数20001\n网络的点数2\n").size() +
                              20001 * std::string("结点对1,0\n").size() + 16);
}

// Letter case, a hyphen and an @ modifier make no difference, while a name without a codeset
// doesn't count as GBK.
TEST(ConsoleEncoding, GbkOnlyForChineseCodesets) {
    struct {
        const char* locale;
        bool gbk;
    } cases[] = {{"zh_CN.GBK", true},
                 {"zh_CN.gbk", true},
                 {"zh_CN.GB2312", true},
                 {"zh_CN.gb18030", true},
                 {"zh_CN.CP936", true},
                 {"zh_CN.GB-2312", true},
                 {"zh_CN.GBK@euro", true},
                 {"zh_CN.UTF-8", false},
                 {"zh_CN", false},
                 {"C", false},
                 {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(codesetIsGbk(c.locale), c.gbk) << c.locale;
    }
}

TEST(ConsoleEncoding, LcAllBeatsLcCtypeBeatsLang) {
    ::setenv("LC_ALL", "zh_CN.GBK", 1);
    ::setenv("LC_CTYPE", "C.UTF-8", 1);
    EXPECT_TRUE(consoleWantsGbk());
    ::unsetenv("LC_ALL");
    // With LC_ALL gone, LC_CTYPE decides, and it names UTF-8.
    EXPECT_FALSE(consoleWantsGbk());
    ::unsetenv("LC_CTYPE");
    ::setenv("LANG", "zh_CN.GB18030", 1);
    EXPECT_TRUE(consoleWantsGbk());
    ::unsetenv("LANG");
    EXPECT_FALSE(consoleWantsGbk());
}

}  // namespace
}  // namespace commpare
