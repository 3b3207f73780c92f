/*
 * Computes the mean and the spread of community sizes from a decoded partition's offsets alone.
 */
#include "measures/community_sizes.h"

#include <cmath>
#include <cstdint>

namespace commpare {

namespace {

double averageSize(const DecodedPartition& decoded) {
    std::int64_t total = 0;
    for (int j = 0; j < decoded.communityCount(); ++j) {
        total += decoded.communitySize(j);
    }
    return static_cast<double>(total) / static_cast<double>(decoded.communityCount());
}

}  // namespace

double cnAve(const DecodedPartition& decoded) {
    return averageSize(decoded);
}

// Sizes 2 and 4 have mean 3 and squared deviations 1 and 1, so the result is sqrt(2 / 2) = 1.
double cnDiff(const DecodedPartition& decoded) {
    const double average = averageSize(decoded);
    double squares = 0.0;
    for (int j = 0; j < decoded.communityCount(); ++j) {
        const double deviation = decoded.communitySize(j) - average;
        squares += deviation * deviation;
    }
    return std::sqrt(squares / static_cast<double>(decoded.communityCount()));
}

}  // namespace commpare
