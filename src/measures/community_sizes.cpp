#include "measures/community_sizes.h"

#include <cmath>
#include <cstdint>

namespace commpare {

namespace {

double averageSize(const FlatPartition& decoded) {
    std::int64_t total = 0;
    for (int j = 0; j < decoded.communityCount(); ++j) {
        total += decoded.communitySize(j);
    }
    return static_cast<double>(total) / static_cast<double>(decoded.communityCount());
}

}  // namespace

double cnAve(Individual& individual) {
    FlatPartition decoded;
    individual.decodeInto(decoded);
    return averageSize(decoded);
}

double cnDiff(Individual& individual) {
    // Decoding is deterministic, so one decoding serves both the mean and the
    // spread.
    FlatPartition decoded;
    individual.decodeInto(decoded);
    const double average = averageSize(decoded);
    double squares = 0.0;
    for (int j = 0; j < decoded.communityCount(); ++j) {
        const double deviation = decoded.communitySize(j) - average;
        squares += deviation * deviation;
    }
    return std::sqrt(squares / static_cast<double>(decoded.communityCount()));
}

}  // namespace commpare
