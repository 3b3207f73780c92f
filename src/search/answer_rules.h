#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectives/objective_id.h"
#include "search/run_result.h"
#include "search/search_settings.h"

namespace commpare {

// "stable" or "knee".
const char* answerRuleName(AnswerRule rule);
// The rule a name gives, or nothing for any other text.
std::optional<AnswerRule> answerRuleOf(std::string_view name);

// Why a rule cannot run on this objective pair (the stable rule reads the
// resolution profile, which objectives 16 and 17 alone have), or nothing.
std::optional<std::string> answerRuleRefusal(AnswerRule rule, ObjectiveId first,
                                             ObjectiveId second);

// The window of gamma over which the stable rule measures a member's range.
inline constexpr double kStableWindowLow = 0.01;
inline constexpr double kStableWindowHigh = 100.0;

// The member a rule chose (-1: none, for an archive without a candidate) and,
// when it fell back on the member of highest Q, a note that says why.
struct RuleChoice {
    int index = -1;
    std::string note;
};

// Among the stable members of the profile that are neither one community nor
// all singletons (`nodeCount` communities), the one whose range of ln(gamma),
// clipped to [kStableWindowLow, kStableWindowHigh], is widest (the lower gamma
// on a tie). A member whose range lies outside the window does not count. A
// member with gamma-hat 0 (no links between its communities, as the connected
// components) counts only when no other member does. While the Pareto front
// holds a member of Q >= 0, no member of negative Q counts. With no such
// member, the member of highest Q, with a note.
RuleChoice chooseStable(const std::vector<FrontMember>& members,
                        const std::vector<ProfileEntry>& profile, int nodeCount);

// Among the Pareto front (members neither dominated nor duplicates, with
// finite rescaled values), the member farthest from the line through its two
// ends (the least first value and the least second value) on the side of the
// ideal point, in rescaled values; the earliest on a tie. A member nearer the
// line than kRoundingWidth times the line's length lies on it, and while the
// front holds a member of Q >= 0 no member of negative Q counts. A front of
// one member answers with it; when no member counts, the member of highest Q,
// with a note.
RuleChoice chooseKnee(const std::vector<FrontMember>& members);

// The choice of `rule` on a finished run's members and profile.
RuleChoice chooseByRule(AnswerRule rule, const std::vector<FrontMember>& members,
                        const std::vector<ProfileEntry>& profile, int nodeCount);

}  // namespace commpare
