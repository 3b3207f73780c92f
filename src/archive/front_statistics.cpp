#include "archive/front_statistics.h"

#include <cmath>

#include "archive/objective_bounds.h"

namespace commpare {

namespace {

// The bounds search of the final rescaling starts here, beyond any value an
// objective takes, so that the first member sets both bounds.
constexpr double kStatisticsSeed = 1.0e10;
// A span of values at most this wide is left as it is: rescaling a front that
// hardly spreads would blow rounding noise up to the whole [0, 1].
constexpr double kSmallestRescaledSpan = 0.001;

}  // namespace

double pearsonCorrelation(std::span<const Individual> individuals) {
    if (individuals.empty()) {
        return 0.0;
    }
    const ObjectiveBounds bounds = ObjectiveBounds::of(individuals, kStatisticsSeed);
    const double spanX = bounds.firstMax - bounds.firstMin;
    const double spanY = bounds.secondMax - bounds.secondMin;

    // Each value is scaled as it is summed; every sum still runs in index
    // order, so no scaled copy of the values is needed.
    double sx = 0.0;
    double sy = 0.0;
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (const Individual& individual : individuals) {
        const double x = (individual.firstObjectiveValue() - bounds.firstMin) / spanX;
        const double y = (individual.secondObjectiveValue() - bounds.secondMin) / spanY;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    const double n = static_cast<double>(individuals.size());
    return (n * sxy - sx * sy) / (std::sqrt(n * sxx - sx * sx) * std::sqrt(n * syy - sy * sy));
}

void normaliseArchive(std::vector<Individual>& archive) {
    const ObjectiveBounds bounds = ObjectiveBounds::of(archive, kStatisticsSeed);
    const double range1 = bounds.firstMax - bounds.firstMin;
    const double range2 = bounds.secondMax - bounds.secondMin;
    if (!(range1 > kSmallestRescaledSpan) || !(range2 > kSmallestRescaledSpan)) {
        return;
    }
    for (Individual& member : archive) {
        member.setFirstObjectiveValue((member.firstObjectiveValue() - bounds.firstMin) / range1);
        member.setSecondObjectiveValue((member.secondObjectiveValue() - bounds.secondMin) / range2);
    }
}

}  // namespace commpare
