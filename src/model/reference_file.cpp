#include "model/reference_file.h"

namespace commpare {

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
        if (std::fscanf(stream, "%d %d %lf %lf %d", &p.firstTag, &p.secondTag, &p.firstValue,
                        &p.secondValue, &p.lastTag) == 5) {
            points.push_back(p);
        }
        if (!readReferenceLine(stream)) {
            break;
        }
    }
    return points;
}

}  // namespace commpare
