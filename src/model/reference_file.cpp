#include "model/reference_file.h"

namespace commpare {

namespace {

// Reads one number of a record, skipping white space (line ends included)
// before it. A failed conversion leaves the stream where the number would
// have started: the C library may otherwise swallow a line end after a
// half-read "nan" or "inf", and the next line would be lost with this one.
template <typename T>
bool scanNumber(std::FILE* stream, const char* format, T* value) {
    int c;
    do {
        c = std::getc(stream);
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r');
    if (c == EOF) {
        return false;
    }
    std::ungetc(c, stream);
    const long start = std::ftell(stream);
    if (std::fscanf(stream, format, value) == 1) {
        return true;
    }
    if (start >= 0) {
        std::clearerr(stream);
        std::fseek(stream, start, SEEK_SET);
    }
    return false;
}

bool scanRecord(std::FILE* stream, ReferencePoint& p) {
    return scanNumber(stream, "%d", &p.firstTag) && scanNumber(stream, "%d", &p.secondTag) &&
           scanNumber(stream, "%lf", &p.firstValue) && scanNumber(stream, "%lf", &p.secondValue) &&
           scanNumber(stream, "%d", &p.lastTag);
}

}  // namespace

bool readReferenceLine(std::FILE* stream) {
    int c = std::getc(stream);
    if (c == EOF) {
        return false;
    }
    while (c != EOF && c != '\n') {
        c = std::getc(stream);
    }
    return true;
}

std::vector<ReferencePoint> readReferenceFile(std::FILE* stream) {
    std::vector<ReferencePoint> points;
    if (!readReferenceLine(stream)) {
        return points;
    }
    while (true) {
        ReferencePoint p;
        if (scanRecord(stream, p)) {
            points.push_back(p);
        }
        if (!readReferenceLine(stream)) {
            break;
        }
    }
    return points;
}

}  // namespace commpare
