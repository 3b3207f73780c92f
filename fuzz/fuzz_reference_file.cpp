// Reference-file reader under arbitrary text, read from a memory stream. The
// records must be exactly those that a re-scan of the text with sscanf finds:
// the header line skipped, then at each step the five-number scan, and the
// rest of the line where the scan stopped skipped. Every value is compared bit
// for bit.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "model/reference_file.h"

namespace {

using commpare::ReferencePoint;

bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t afterLineEnd(const std::string& text, std::size_t pos) {
    const std::size_t feed = text.find('\n', pos);
    return feed == std::string::npos ? text.size() : feed + 1;
}

// Scans one record at `pos`. Returns the record when all five numbers were
// read, and sets `stop` to where the scan stopped: after the fifth number, or
// at the first character of the number that could not be read (the end of
// the text when only white space was left).
std::optional<ReferencePoint> scanRecord(const std::string& text, std::size_t pos,
                                         std::size_t& stop) {
    const char* at = text.c_str() + pos;
    ReferencePoint p;
    // used[k] is where the scan stands after k + 1 numbers, -1 when it failed
    // before that.
    int used[5] = {-1, -1, -1, -1, -1};
    std::sscanf(at, "%d%n", &p.firstTag, &used[0]);
    std::sscanf(at, "%d %d%n", &p.firstTag, &p.secondTag, &used[1]);
    std::sscanf(at, "%d %d %lf%n", &p.firstTag, &p.secondTag, &p.firstValue, &used[2]);
    std::sscanf(at, "%d %d %lf %lf%n", &p.firstTag, &p.secondTag, &p.firstValue, &p.secondValue,
                &used[3]);
    std::sscanf(at, "%d %d %lf %lf %d%n", &p.firstTag, &p.secondTag, &p.firstValue, &p.secondValue,
                &p.lastTag, &used[4]);
    int fields = 0;
    while (fields < 5 && used[fields] >= 0) {
        ++fields;
    }
    stop = pos + (fields == 0 ? 0 : static_cast<std::size_t>(used[fields - 1]));
    if (fields == 5) {
        return p;
    }
    while (stop < text.size() && isScanSpace(text[stop])) {
        ++stop;
    }
    return std::nullopt;
}

std::vector<ReferencePoint> plainReadReference(const std::string& text) {
    std::vector<ReferencePoint> points;
    if (text.empty()) {
        return points;
    }
    std::size_t pos = afterLineEnd(text, 0);
    while (true) {
        std::size_t stop = pos;
        if (auto point = scanRecord(text, pos, stop)) {
            points.push_back(*point);
        }
        if (stop >= text.size()) {
            break;
        }
        pos = afterLineEnd(text, stop);
    }
    return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy, so that the stream never points into the fuzzer's buffer.
    std::string text(fuzz::asText(data, size));
    std::string buffer = text;
    std::FILE* stream = ::fmemopen(buffer.data(), buffer.size(), "r");
    FUZZ_CHECK(stream != nullptr);
    const std::vector<ReferencePoint> points = commpare::readReferenceFile(stream);
    std::fclose(stream);

    // Each record ends on a line of its own after the header.
    FUZZ_CHECK(points.size() <= fuzz::plainLines(text).size());

    // sscanf sees the text only up to its first NUL byte; the stream reads
    // past it, so the plain re-scan judges only texts without one.
    if (text.find('\0') != std::string::npos) {
        return 0;
    }
    const std::vector<ReferencePoint> expected = plainReadReference(text);
    FUZZ_CHECK(points.size() == expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        FUZZ_CHECK(fuzz::sameBits(points[i], expected[i]));
    }
    return 0;
}
