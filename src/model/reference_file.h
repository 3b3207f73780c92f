#pragma once

#include <cstdio>
#include <vector>

namespace commpare {

// One record of the reference file: a point in the plane of the two objective
// values. Only the two values take part in the distances; the tags are kept.
struct ReferencePoint {
    int firstTag = 0;
    int secondTag = 0;
    double firstValue = 0.0;
    double secondValue = 0.0;
    int lastTag = 0;

    friend bool operator==(const ReferencePoint&, const ReferencePoint&) = default;
};

// Reads a reference file from an open stream: a header line (ignored), then
// records scanned as "%d %d %lf %lf %d". Numbers may spread over several lines;
// whatever follows the fifth number on its line is skipped. A line that does
// not start with five numbers adds no record and reading goes on after it.
// Lines may be of any length. Does not close the stream.
std::vector<ReferencePoint> readReferenceFile(std::FILE* stream);

// Reads the rest of the current line, of any length, through its line feed.
// Returns false at the end of the file when nothing could be read.
bool readReferenceLine(std::FILE* stream);

}  // namespace commpare
