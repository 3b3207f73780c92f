#include "search/answer_rules.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "search/resolution_profile.h"

namespace commpare {

namespace {

// The first member of highest Q among those with a finite Q, or -1.
int highestQ(const std::vector<FrontMember>& members) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
        if (std::isfinite(members[i].q) && (best < 0 || members[i].q > members[best].q)) {
            best = i;
        }
    }
    return best;
}

// Whether the Pareto front (members neither dominated nor duplicates) holds
// a member of Q >= 0; a rule then answers no member of negative Q.
bool frontHoldsNonNegativeQ(const std::vector<FrontMember>& members) {
    return std::any_of(members.begin(), members.end(), [](const FrontMember& m) {
        return !m.dominated && !m.duplicateOf && m.q >= 0.0;
    });
}

// The stable member of the profile, neither one community nor all singletons
// and not refused by `skip`, whose range of ln(gamma) clipped to the window is
// widest (the lower gamma on a tie), or -1.
template <typename Skip>
int widestStable(const std::vector<ProfileEntry>& profile, int nodeCount, Skip skip) {
    const double windowLow = std::log(kStableWindowLow);
    const double windowHigh = std::log(kStableWindowHigh);
    int chosen = -1;
    double widest = 0.0;
    for (const ProfileEntry& e : profile) {
        if (!e.stable || e.communities <= 1 || e.communities >= nodeCount || skip(e)) {
            continue;
        }
        const double low = e.gammaLow > kStableWindowLow ? std::log(e.gammaLow) : windowLow;
        const double high = e.gammaHigh < kStableWindowHigh ? std::log(e.gammaHigh) : windowHigh;
        const double width = high - low;
        if (width > widest) {
            widest = width;
            chosen = e.member;
        }
    }
    return chosen;
}

RuleChoice fallBackOnHighestQ(const std::vector<FrontMember>& members, std::string why) {
    RuleChoice choice;
    choice.index = highestQ(members);
    if (choice.index >= 0) {
        choice.note = std::move(why) + "; the member of highest Q is selected";
    }
    return choice;
}

}  // namespace

const char* answerRuleName(AnswerRule rule) {
    return rule == AnswerRule::Stable ? "stable" : "knee";
}

std::optional<AnswerRule> answerRuleOf(std::string_view name) {
    if (name == "stable") {
        return AnswerRule::Stable;
    }
    if (name == "knee") {
        return AnswerRule::Knee;
    }
    return std::nullopt;
}

std::optional<std::string> answerRuleRefusal(AnswerRule rule, ObjectiveId first,
                                             ObjectiveId second) {
    if (rule == AnswerRule::Stable && !hasResolutionProfile(first, second)) {
        return "the stable selection reads the resolution profile, which only objectives 16 "
               "and 17 give; objectives " +
               std::to_string(first) + " and " + std::to_string(second) +
               " have none (the knee selection works for any pair)";
    }
    return std::nullopt;
}

RuleChoice chooseStable(const std::vector<FrontMember>& members,
                        const std::vector<ProfileEntry>& profile, int nodeCount) {
    const bool keepQNonNegative = frontHoldsNonNegativeQ(members);
    auto negative = [&](const ProfileEntry& e) { return keepQNonNegative && !(e.q >= 0.0); };
    // A partition without links between its communities (gamma-hat 0: the
    // connected components or unions of them) fits at every gamma near 0; it
    // answers only when no member that splits a component is stable.
    RuleChoice choice;
    choice.index = widestStable(profile, nodeCount, [&](const ProfileEntry& e) {
        return negative(e) || (e.gammaHat && *e.gammaHat == 0.0);
    });
    if (choice.index < 0) {
        choice.index = widestStable(profile, nodeCount, negative);
    }
    if (choice.index >= 0) {
        return choice;
    }
    return fallBackOnHighestQ(members,
                              "no member of the resolution profile between one community and "
                              "all singletons is stable for gamma from 0.01 to 100");
}

RuleChoice chooseByRule(AnswerRule rule, const std::vector<FrontMember>& members,
                        const std::vector<ProfileEntry>& profile, int nodeCount) {
    return rule == AnswerRule::Stable ? chooseStable(members, profile, nodeCount)
                                      : chooseKnee(members);
}

RuleChoice chooseKnee(const std::vector<FrontMember>& members) {
    std::vector<int> front;
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
        const FrontMember& m = members[i];
        if (!m.dominated && !m.duplicateOf && std::isfinite(m.rescaled.first) &&
            std::isfinite(m.rescaled.second)) {
            front.push_back(i);
        }
    }
    RuleChoice choice;
    if (front.empty()) {
        return choice;
    }
    if (front.size() == 1) {
        choice.index = front.front();
        return choice;
    }
    auto lessBy = [&](bool firstValue) {
        return [&, firstValue](int a, int b) {
            const auto& x = members[a].rescaled;
            const auto& y = members[b].rescaled;
            const auto kx =
                firstValue ? std::pair{x.first, x.second} : std::pair{x.second, x.first};
            const auto ky =
                firstValue ? std::pair{y.first, y.second} : std::pair{y.second, y.first};
            return kx < ky;
        };
    };
    const auto& a = members[*std::min_element(front.begin(), front.end(), lessBy(true))].rescaled;
    const auto& b = members[*std::min_element(front.begin(), front.end(), lessBy(false))].rescaled;
    // Beyond the line toward the ideal point (both values least) is positive;
    // the line's length is the same for every member and is left out. A
    // member closer to the line than kRoundingWidth times its length lies on
    // it, and one of negative Q is no knee while the front holds one of Q >= 0.
    const double dx = b.first - a.first;
    const double dy = b.second - a.second;
    double farthest = kRoundingWidth * (dx * dx + dy * dy);
    const bool keepQNonNegative = frontHoldsNonNegativeQ(members);
    for (int i : front) {
        const auto& p = members[i].rescaled;
        const double beyond = dy * (p.first - a.first) - dx * (p.second - a.second);
        if (keepQNonNegative && !(members[i].q >= 0.0)) {
            continue;
        }
        if (beyond > farthest) {
            farthest = beyond;
            choice.index = i;
        }
    }
    if (choice.index >= 0) {
        return choice;
    }
    return fallBackOnHighestQ(members, keepQNonNegative
                                           ? "no member of the front with Q >= 0 lies beyond "
                                             "the line through its two ends"
                                           : "no member of the front lies beyond the line "
                                             "through its two ends");
}

}  // namespace commpare
