/*
 * Checks the two rules that pick one answer from an archive. chooseStable takes the widest stable
 * gamma range of a profile, chooseKnee the member farthest beyond a line through the front's ends.
 * Each returns a member's index, -1 for an empty archive, and a note that is filled when the rule
 * found nothing and fell back on the member of highest Q. The helpers at the top build members and
 * profile entries with just the fields a test needs.
 */
#include "search/answer_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace commpare {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

ProfileEntry entry(int member, double low, double high, int communities, bool stable) {
    ProfileEntry e;
    e.member = member;
    e.gammaLow = low;
    e.gammaHigh = high;
    e.communities = communities;
    e.stable = stable;
    // The cap 2 * low + 1 keeps gamma-hat finite for an endless range and inside it: 1 to infinity
    // gives (1 + 3) / 2 = 2. It stays above 0 even for low 0, which matters because 0 marks the
    // components.
    e.gammaHat =
        stable ? std::optional<double>((low + std::min(high, 2 * low + 1)) / 2) : std::nullopt;
    return e;
}

std::vector<FrontMember> withQ(std::vector<double> qs) {
    std::vector<FrontMember> members(qs.size());
    for (std::size_t i = 0; i < qs.size(); ++i) {
        members[i].q = qs[i];
    }
    return members;
}

// Smaller is better in both values, so (0, 0) is the ideal point.
FrontMember at(double first, double second, double q = 0.0) {
    FrontMember m;
    m.rescaled = {first, second};
    m.q = q;
    return m;
}

// Width is ln(high / low) within 0.01 to 100. In the first case 1 to 4 gives 1.39 and beats 4 to 9
// with 0.81; in the second 0.01 to 0.02 gives 0.69 against 0.51 for 60 to 100.
TEST(StableRule, ChoosesTheWidestStableRangeWithinTheWindow) {
    struct Case {
        const char* what;
        std::vector<ProfileEntry> profile;
        int expected;
        bool noted;
    };
    const int n = 50;  // nodes: 50 communities are all singletons
    const Case cases[] = {
        {"widest in ln gamma, not in gamma",
         {entry(0, 0, 0.5, 1, false), entry(1, 0.5, 1, 2, true), entry(2, 1, 4, 3, true),
          entry(3, 4, 9, 5, true), entry(4, 9, kInfinity, n, false)},
         2,
         false},
        {"ranges are clipped to 0.01 .. 100",
         {entry(1, 0, 0.02, 2, true), entry(2, 0.02, 60, 3, false), entry(3, 60, 1e9, 4, true)},
         1,
         false},
        {"one community and all singletons are never chosen",
         {entry(0, 0, 0.9, 1, true), entry(1, 0.9, 1.0, 2, true),
          entry(4, 1.0, kInfinity, n, true)},
         1,
         false},
        {"a range outside the window does not count",
         {entry(1, 0, 0.001, 2, true), entry(2, 0.001, 200, 3, false), entry(3, 200, 1e9, 4, true)},
         4,
         true},
        {"equal widths: the lower gamma",
         {entry(1, 0.25, 1, 2, true), entry(2, 1, 4, 3, true)},
         1,
         false},
        {"nothing stable: the member of highest Q, noted",
         {entry(0, 0, 1, 1, false), entry(2, 1, 3, 3, false)},
         4,
         true},
    };
    // Members 4 and 5 share the highest Q of 0.41; the fallback has to take the lower index.
    const std::vector<FrontMember> members = withQ({0.0, 0.3, 0.35, 0.2, 0.41, 0.41});
    for (const Case& c : cases) {
        const RuleChoice choice = chooseStable(members, c.profile, n);
        EXPECT_EQ(choice.index, c.expected) << c.what;
        EXPECT_EQ(!choice.note.empty(), c.noted) << c.what << ": " << choice.note;
    }
    EXPECT_EQ(chooseStable({}, {}, n).index, -1) << "an empty archive chooses nothing";
}

TEST(StableRule, ComponentsAnswerOnlyWhenNothingThatSplitsThemIsStable) {
    // Two copies of a network: the components (gamma-hat 0, no links between
    // communities) are stable from gamma 0 on and would be the widest.
    auto withHat = [](ProfileEntry e, double hat) {
        e.gammaHat = hat;
        return e;
    };
    const int n = 68;
    const std::vector<FrontMember> members = withQ({0.5, 0.654, 0.646, 0.2});
    // Clipped at 0.01, the components span ln 38, about 3.64, against 1.16 for member 1 and 0.44
    // for member 2, so width alone would choose them.
    const std::vector<ProfileEntry> split = {
        withHat(entry(0, 0, 0.38, 2, true), 0.0), withHat(entry(1, 0.38, 1.21, 4, true), 1.04),
        withHat(entry(2, 1.21, 1.87, 6, true), 1.25), entry(3, 1.87, kInfinity, 10, false)};
    EXPECT_EQ(chooseStable(members, split, n).index, 1) << "the widest member that splits them";
    std::vector<ProfileEntry> onlyComponents = split;
    onlyComponents[1].stable = onlyComponents[2].stable = false;
    const RuleChoice components = chooseStable(members, onlyComponents, n);
    EXPECT_EQ(components.index, 0) << "no other member is stable";
    EXPECT_TRUE(components.note.empty());
}

TEST(AnswerRules, NoNegativeQWhileTheFrontHoldsQAtLeastZero) {
    std::vector<FrontMember> members = withQ({0.0, -0.02, 0.1});
    const int n = 20;
    std::vector<ProfileEntry> profile = {entry(1, 0.05, 50, 2, true), entry(2, 50, 60, 3, true)};
    for (ProfileEntry& e : profile) {
        // entry() does not set q, and the profile's Q must match the member's.
        e.q = members[e.member].q;
    }
    EXPECT_EQ(chooseStable(members, profile, n).index, 2) << "the widest has Q < 0";
    // Now member 1 alone is on the front, and with no Q of 0 or more there its negative Q no
    // longer bars it.
    members[0].dominated = members[2].dominated = true;
    EXPECT_EQ(chooseStable(members, profile, n).index, 1) << "Q >= 0 off the front does not count";

    std::vector<FrontMember> knees = {at(0, 1, 0.0), at(0.2, 0.2, -0.01), at(0.45, 0.45, 0.05),
                                      at(1, 0, 0.02)};
    EXPECT_EQ(chooseKnee(knees).index, 2);
    // That leaves no member beyond the line with Q >= 0: index 1 has -0.01, index 2 now -0.03. The
    // fallback takes index 3 with 0.02.
    knees[2].q = -0.03;
    const RuleChoice none = chooseKnee(knees);
    EXPECT_EQ(none.index, 3) << "the member of highest Q";
    EXPECT_NE(none.note.find("Q >= 0"), std::string::npos) << none.note;
    for (FrontMember& m : knees) {
        // One less for all makes every Q negative but keeps the order, so the Q condition drops
        // out and distance decides again: index 1.
        m.q -= 1.0;
    }
    EXPECT_EQ(chooseKnee(knees).index, 1) << "a front of negative Q alone";
}

TEST(KneeRule, AMemberWithinRoundingOfTheLineLiesOnIt) {
    // The ends (0, 1) and (1, 0); (0.5, 0.5) lies on the line, and a step of
    // 1e-12 toward the ideal point is rounding, one of 1e-6 is not.
    for (auto [step, expected] : {std::pair{1e-12, 1}, {1e-6, 2}}) {
        const std::vector<FrontMember> members = {at(0, 1, 0.1), at(0.5, 0.5, 0.3),
                                                  at(0.5 - step, 0.5, 0.2), at(1, 0, 0.0)};
        const RuleChoice choice = chooseKnee(members);
        EXPECT_EQ(choice.index, expected) << step;
        EXPECT_EQ(choice.note.empty(), expected == 2) << step;
    }
}

TEST(KneeRule, ChoosesTheFrontMemberFarthestBeyondTheLineThroughItsEnds) {
    // The line is first + second = 1, so the sums show the distance: (0.3, 0.3) with 0.6 lies
    // farther beyond it than (0.5, 0.4) with 0.9.
    std::vector<FrontMember> members = {at(0, 1), at(0.5, 0.4), at(0.3, 0.3),
                                        at(1, 0), at(0.1, 0.1), at(0.3, 0.3)};
    members[4].dominated = true;  // farther, but off the front
    members[5].duplicateOf = 2;
    EXPECT_EQ(chooseKnee(members).index, 2);
    EXPECT_TRUE(chooseKnee(members).note.empty());
    // The ends need not be the first members; the line is the same either way.
    std::vector<FrontMember> reversed(members.rbegin(), members.rend());
    for (FrontMember& m : reversed) {
        // duplicateOf holds an index, and reversing has moved the members: 2 would now mean (1,
        // 0).
        m.duplicateOf.reset();
    }
    reversed[0].duplicateOf = 3;  // the second (0.3, 0.3) duplicates the first
    EXPECT_EQ(chooseKnee(reversed).index, 3);
}

TEST(KneeRule, FallsBackWhenTheFrontHasNoKnee) {
    // Every member on the line, or beyond it on the far side: the highest Q.
    const std::vector<FrontMember> straight = {at(0, 1, 0.1), at(0.5, 0.5, 0.3), at(1, 0, 0.2)};
    const RuleChoice flat = chooseKnee(straight);
    EXPECT_EQ(flat.index, 1);
    EXPECT_FALSE(flat.note.empty());
    // (0.8, 0.8) sums to 1.6, on the side away from the ideal point, so its distance does not make
    // it a knee.
    const std::vector<FrontMember> bulging = {at(0, 1, 0.1), at(0.8, 0.8, 0.05), at(1, 0, 0.2)};
    EXPECT_EQ(chooseKnee(bulging).index, 2);
    EXPECT_EQ(chooseKnee({at(0.2, 0.7)}).index, 0) << "a front of one member";
    EXPECT_EQ(chooseKnee({}).index, -1);
}

TEST(AnswerRules, NamesAndRefusals) {
    for (AnswerRule rule : {AnswerRule::Stable, AnswerRule::Knee}) {
        EXPECT_EQ(answerRuleOf(answerRuleName(rule)), rule);
    }
    EXPECT_FALSE(answerRuleOf("Stable"));
    // A true result means refused: stable turns down 16 with 8 and takes 17 with 16, while knee
    // takes 1 with 9.
    EXPECT_TRUE(answerRuleRefusal(AnswerRule::Stable, 16, 8));
    EXPECT_FALSE(answerRuleRefusal(AnswerRule::Stable, 17, 16));
    EXPECT_FALSE(answerRuleRefusal(AnswerRule::Knee, 1, 9));
}

}  // namespace
}  // namespace commpare
