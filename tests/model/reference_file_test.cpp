/*
 * Checks which records readReferenceFile takes from a text stream. The first line is dropped
 * whatever it holds. After it, five numbers separated by white space make one record, and the rest
 * of the line where a record ends or breaks off is skipped.
 */
#include "model/reference_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace commpare {
namespace {

std::vector<ReferencePoint> readText(const std::string& text) {
    // The stream reads the string's own buffer, so the text must outlive it. Mode "r" does not
    // write, which is why the const_cast is acceptable.
    std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // fmemopen may refuse a size of 0, so an empty temporary file stands in for the empty text.
    if (text.empty()) {
        stream = std::tmpfile();
    }
    auto points = readReferenceFile(stream);
    std::fclose(stream);
    return points;
}

struct ReferenceCase {
    const char* name;
    std::string text;
    std::vector<ReferencePoint> expected;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReferenceFile : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceFile, KeepsTheScannedRecords) {
    EXPECT_EQ(readText(GetParam().text), GetParam().expected);
}

const ReferencePoint kFirst{3, 7, 0.512, 0.288, 12};
const ReferencePoint kSecond{4, 7, 0.497, 0.301, 11};

// A record may run over several lines, but a broken one must not cost the next. In '1 2 n' the n
// could begin nan, and the line feed after it ends the attempt. Skipping to the end of the line
// from there would lose the record 3 7 that follows. A sixth number such as 99 must not become the
// first of the next record.
INSTANTIATE_TEST_SUITE_P(
    Files, ReferenceFile,
    testing::Values(
        ReferenceCase{"TwoRecords",
                      "any header text\n3 7 0.512 0.288 12\n4 7 0.497 0.301 11\n",
                      {kFirst, kSecond}},
        ReferenceCase{
            "NoFinalLineFeed", "h\n3 7 0.512 0.288 12\n4 7 0.497 0.301 11", {kFirst, kSecond}},
        ReferenceCase{"SixthNumberSkippedWithItsLine",
                      "h\n3 7 0.512 0.288 12 99\n4 7 0.497 0.301 11\n",
                      {kFirst, kSecond}},
        ReferenceCase{
            "HeaderThatLooksLikeARecord", "1 2 3.0 4.0 5\n3 7 0.512 0.288 12\n", {kFirst}},
        ReferenceCase{"RecordSpreadOverLines",
                      "h\n3 7\n0.512\n0.288 12 junk\n4 7 0.497 0.301 11\n",
                      {kFirst, kSecond}},
        ReferenceCase{
            "LineWithLettersAddsNothing", "h\n3 7 abc 0.288 12\n4 7 0.497 0.301 11\n", {kSecond}},
        ReferenceCase{"HeaderOnly", "header\n", {}}, ReferenceCase{"Empty", "", {}},
        ReferenceCase{"HeaderLongerThanAnyBuffer",
                      std::string(5000, '7') + "\n3 7 0.512 0.288 12\n",
                      {kFirst}},
        ReferenceCase{"HalfReadNanKeepsTheNextLine", "h\n1 2 n\n3 7 0.512 0.288 12\n", {kFirst}},
        ReferenceCase{
            "HalfReadInfKeepsTheNextLine", "h\n1 2 0.5 in\n3 7 0.512 0.288 12\n", {kFirst}},
        ReferenceCase{
            "HalfReadSignedNanKeepsTheNextLine", "h\n1 2 -na\n3 7 0.512 0.288 12", {kFirst}},
        ReferenceCase{
            "CrLf", "h\r\n3 7 0.512 0.288 12\r\n4 7 0.497 0.301 11\r\n", {kFirst, kSecond}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace commpare
