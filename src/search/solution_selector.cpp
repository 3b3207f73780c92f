#include "search/solution_selector.h"

#include <cmath>

namespace commpare {

SolutionList listMaxQ(const std::vector<double>& qValues, MessageSink console) {
    SolutionList list;
    double best = -1.0;
    for (int i = 0; i < static_cast<int>(qValues.size()); ++i) {
        const double q = qValues[i];
        if (q > best) {
            best = q;
            list.indices.assign(1, i);
        } else if (std::fabs(q - best) < 0.00001) {
            if (list.count() >= SolutionList::kMaxSolutions) {
                console.put("Error! There are so many solutions with maxQ\n");
            } else {
                list.indices.push_back(i);
            }
        }
    }
    return list;
}

SolutionList SolutionSelector::selectMaxQ(MessageSink console) const {
    std::vector<double> qValues;
    qValues.reserve(archive_.size());
    for (const Individual& member : archive_) {
        qValues.push_back(member.qValue());
    }
    return listMaxQ(qValues, console);
}

void SolutionSelector::computeDistances(const std::vector<ReferencePoint>& references) {
    for (Individual& member : archive_) {
        double d = 10000.0;
        for (const ReferencePoint& r : references) {
            const double dx = member.firstObjectiveValue() - r.firstValue;
            const double dy = member.secondObjectiveValue() - r.secondValue;
            const double e = std::sqrt(dx * dx + dy * dy);
            if (e < d) {
                d = e;
            }
        }
        member.setDistance(d);
    }
}

SolutionList SolutionSelector::selectMaxDistance(const std::vector<ReferencePoint>& references) {
    SolutionList list;
    computeDistances(references);
    if (archive_.empty()) {
        return list;
    }
    list.indices.assign(1, 0);
    for (int i = 1; i < static_cast<int>(archive_.size()); ++i) {
        const double best = archive_[list.indices.front()].distance();
        const double candidate = archive_[i].distance();
        if (best < candidate) {
            list.indices.assign(1, i);
        } else if (std::fabs(best - candidate) < 1e-6 &&
                   list.count() < SolutionList::kMaxSolutions) {
            list.indices.push_back(i);
        }
    }
    return list;
}

}  // namespace commpare
