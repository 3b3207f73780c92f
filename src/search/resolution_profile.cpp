#include "search/resolution_profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace commpare {

namespace {

// One member as the line Q_gamma = inside - gamma * squares.
struct ResolutionLine {
    double inside = 0.0;
    double squares = 0.0;
    int member = -1;
};

}  // namespace

bool hasResolutionProfile(ObjectiveId first, ObjectiveId second) {
    return (first == kInterEdgeObjective && second == kDegreeShareObjective) ||
           (first == kDegreeShareObjective && second == kInterEdgeObjective);
}

std::optional<double> plantedResolution(double inside, double squares, int communities) {
    if (communities <= 1 || !(inside > 0.0)) {
        return std::nullopt;
    }
    const double inRate = inside / squares;
    const double outRate = (1.0 - inside) / (1.0 - squares);
    if (!(inRate > outRate)) {
        return std::nullopt;
    }
    const double gamma = (inRate - outRate) / (std::log(inRate) - std::log(outRate));
    if (!std::isfinite(gamma)) {
        return std::nullopt;
    }
    return gamma;
}

std::vector<ProfileEntry> resolutionProfile(std::span<const FrontMember> members, ObjectiveId first,
                                            ObjectiveId second) {
    std::vector<ProfileEntry> profile;
    if (!hasResolutionProfile(first, second)) {
        return profile;
    }
    const bool interFirst = first == kInterEdgeObjective;
    std::vector<ResolutionLine> lines;
    lines.reserve(members.size());
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
        const auto& raw = members[i].raw;
        const double inter = interFirst ? raw.first : raw.second;
        const double squares = interFirst ? raw.second : raw.first;
        if (std::isfinite(inter) && std::isfinite(squares)) {
            lines.push_back({1.0 - inter, squares, i});
        }
    }
    // Steepest first: the envelope runs from the line that wins at gamma = 0
    // to the one that wins as gamma grows without bound. Of equal slopes the
    // higher line comes first, of equal lines the earlier member.
    std::sort(lines.begin(), lines.end(), [](const ResolutionLine& a, const ResolutionLine& b) {
        if (a.squares != b.squares) {
            return a.squares > b.squares;
        }
        if (a.inside != b.inside) {
            return a.inside > b.inside;
        }
        return a.member < b.member;
    });
    // A monotone chain: each kept line wins from its lower boundary on; a new
    // line overtakes the last kept one at their crossing, and a kept line whose
    // crossing with the new one falls at or below its own lower boundary wins
    // nowhere, or within rounding of it, over no range of its own.
    std::vector<ResolutionLine> hull;
    std::vector<double> lows;
    hull.reserve(lines.size());
    lows.reserve(lines.size());
    for (const ResolutionLine& line : lines) {
        if (!hull.empty() && hull.back().squares == line.squares) {
            continue;  // parallel and no higher
        }
        double low = 0.0;
        while (!hull.empty()) {
            const ResolutionLine& last = hull.back();
            const double crossing = (last.inside - line.inside) / (last.squares - line.squares);
            if (crossing - lows.back() > kRoundingWidth * crossing) {
                low = crossing;
                break;
            }
            hull.pop_back();
            lows.pop_back();
        }
        hull.push_back(line);
        lows.push_back(low);
    }
    profile.reserve(hull.size());
    for (std::size_t k = 0; k < hull.size(); ++k) {
        const FrontMember& member = members[hull[k].member];
        ProfileEntry& entry = profile.emplace_back();
        entry.member = hull[k].member;
        entry.gammaLow = lows[k];
        entry.gammaHigh =
            k + 1 < hull.size() ? lows[k + 1] : std::numeric_limits<double>::infinity();
        entry.communities = member.communityCount;
        entry.q = member.q;
        entry.gammaHat = plantedResolution(hull[k].inside, hull[k].squares, member.communityCount);
        entry.stable = entry.gammaHat && entry.gammaLow <= *entry.gammaHat &&
                       *entry.gammaHat <= entry.gammaHigh;
    }
    return profile;
}

}  // namespace commpare
