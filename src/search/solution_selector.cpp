/*
 * Picks the final archive indices in single passes over one value per member. listMaxQ works on
 * modularities directly; for distances, referenceDistances first reduces each member to its
 * nearest reference point and listMaxDistance then picks from the result. Both lists restart at a
 * larger value and otherwise gather near ties up to kMaxSolutions.
 */
#include "search/solution_selector.h"

#include <cmath>

namespace commpare {

SolutionList listMaxQ(const std::vector<double>& qValues, MessageSink console) {
    SolutionList list;
    double best = kBelowEveryModularity;
    for (int i = 0; i < static_cast<int>(qValues.size()); ++i) {
        const double q = qValues[i];
        // Any rise, however small, drops the ties gathered so far: 0.400000 then 0.400001 leaves
        // only the second, while the reverse order keeps both.
        if (q > best) {
            best = q;
            list.indices.assign(1, i);
        } else if (std::fabs(q - best) < kModularityTie) {
            if (list.count() >= SolutionList::kMaxSolutions) {
                console.put("Error! There are so many solutions with maxQ\n");
            } else {
                list.indices.push_back(i);
            }
        }
    }
    return list;
}

std::vector<double> referenceDistances(std::span<const Individual> archive,
                                       const std::vector<ReferencePoint>& references) {
    std::vector<double> distances;
    distances.reserve(archive.size());
    for (const Individual& member : archive) {
        double d = kNoReferenceDistance;
        for (const ReferencePoint& r : references) {
            const double dx = member.firstObjectiveValue() - r.firstValue;
            const double dy = member.secondObjectiveValue() - r.secondValue;
            const double e = std::sqrt(dx * dx + dy * dy);
            if (e < d) {
                d = e;
            }
        }
        distances.push_back(d);
    }
    return distances;
}

SolutionList listMaxDistance(const std::vector<double>& distances) {
    SolutionList list;
    if (distances.empty()) {
        return list;
    }
    list.indices.assign(1, 0);
    for (int i = 1; i < static_cast<int>(distances.size()); ++i) {
        // The front index holds the largest distance so far, because a larger one restarts the
        // list; ties join behind it and never lower the bar.
        const double best = distances[list.indices.front()];
        const double candidate = distances[i];
        if (best < candidate) {
            list.indices.assign(1, i);
        } else if (std::fabs(best - candidate) < kDistanceTie &&
                   list.count() < SolutionList::kMaxSolutions) {
            list.indices.push_back(i);
        }
    }
    return list;
}

}  // namespace commpare
