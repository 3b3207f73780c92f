/*
 * Tests the resolution profile of a front. Each member is read as a line I - gamma * S, and the
 * profile lists the members on the upper envelope of those lines with the gamma range each one
 * holds. Hand-made fronts pin exact boundaries, ties and rejected input, and random fronts are
 * compared with a brute-force maximum. plantedResolution is tested alone and then against the
 * ranges, since an entry counts as stable when its estimate falls in its own range. The last test
 * goes through computeFinalFigures and compares its profile with a direct call and with the member
 * selected by modularity.
 */
#include "search/resolution_profile.h"

#include "search/final_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "objectives/objectives.h"
#include "support/captured_output.h"

namespace commpare {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A member of a (16, 17) run with I = inside and S = squares; its Q is I - S
// unless given.
FrontMember lineMember(double inside, double squares, int communities = 2,
                       std::optional<double> q = std::nullopt) {
    // The pair follows the objective order (16, 17), so a test that asks for (17, 16) has to swap
    // it first.
    FrontMember m;
    m.raw = {1.0 - inside, squares};
    m.q = q.value_or(inside - squares);
    m.communityCount = communities;
    return m;
}

double inside(const FrontMember& m) {
    return 1.0 - m.raw.first;
}
// The height of the member's line at gamma, valid only while raw is in (16, 17) order. At gamma 1
// it is I - S.
double valueAt(const FrontMember& m, double gamma) {
    return inside(m) - gamma * m.raw.second;
}

// Keeps the order of the profile, so one comparison checks both which members are listed and their
// order along gamma.
std::vector<int> membersOf(const std::vector<ProfileEntry>& profile) {
    std::vector<int> indices;
    for (const ProfileEntry& e : profile) {
        indices.push_back(e.member);
    }
    return indices;
}

// One community (I = S = 1), three partitions of which the fourth member lies
// in a dent, and all singletons (I = 0).
std::vector<FrontMember> handFront() {
    // Member 3 stays below the envelope: at gamma 0.4 it reaches 0.5625 - 0.125 = 0.4375 where
    // member 1 has 0.6, and at gamma 1 it has 0.25 against 0.375.
    return {lineMember(1.0, 1.0, 1), lineMember(0.75, 0.375, 2), lineMember(0.5, 0.125, 4),
            lineMember(0.5625, 0.3125, 3), lineMember(0.0, 0.0625, 16)};
}

TEST(ResolutionProfile, ListsTheEnvelopeInOrderOfGammaWithItsBoundaries) {
    const std::vector<ProfileEntry> profile = resolutionProfile(handFront(), 16, 17);
    ASSERT_EQ(membersOf(profile), (std::vector<int>{0, 1, 2, 4})) << "member 3 is in a dent";
    EXPECT_EQ(profile[0].gammaLow, 0.0);
    EXPECT_EQ(profile[0].gammaHigh, 0.25 / 0.625);
    EXPECT_EQ(profile[1].gammaLow, profile[0].gammaHigh);
    EXPECT_EQ(profile[1].gammaHigh, 0.25 / 0.25);
    EXPECT_EQ(profile[2].gammaHigh, 0.5 / 0.0625);
    EXPECT_EQ(profile[3].gammaHigh, kInfinity);
    for (std::size_t k = 0; k < profile.size(); ++k) {
        EXPECT_EQ(profile[k].communities, handFront()[profile[k].member].communityCount);
    }
}

TEST(ResolutionProfile, EitherObjectiveOrderGivesTheSameProfile) {
    std::vector<FrontMember> swapped = handFront();
    for (FrontMember& m : swapped) {
        std::swap(m.raw.first, m.raw.second);
    }
    const std::vector<ProfileEntry> a = resolutionProfile(handFront(), 16, 17);
    // The ids are swapped together with the values, so both calls describe the same lines and even
    // the boundaries must match exactly.
    const std::vector<ProfileEntry> b = resolutionProfile(swapped, 17, 16);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].member, b[k].member);
        EXPECT_EQ(a[k].gammaLow, b[k].gammaLow);
        EXPECT_EQ(a[k].gammaHigh, b[k].gammaHigh);
        EXPECT_EQ(a[k].gammaHat, b[k].gammaHat);
    }
}

TEST(ResolutionProfile, OtherObjectivePairsHaveNone) {
    for (auto [first, second] : {std::pair{16, 8}, {8, 17}, {16, 16}, {1, 2}}) {
        EXPECT_TRUE(resolutionProfile(handFront(), first, second).empty()) << first << second;
    }
}

TEST(ResolutionProfile, TakesQFromTheMemberNotFromItsLine) {
    std::vector<FrontMember> front = handFront();
    // Doubles near 0.375 are 2^-54 apart, so the sum really differs from I - S and a recomputed Q
    // would be noticed.
    front[1].q = 0.375 + 0x1p-52;  // objective 8 may round otherwise than I - S
    const std::vector<ProfileEntry> profile = resolutionProfile(front, 16, 17);
    EXPECT_EQ(profile[1].q, front[1].q);
}

TEST(PlantedResolution, EstimatesOnlyWhereTheModelFits) {
    struct Case {
        const char* what;
        double inside, squares;
        int communities;
        std::optional<double> expected;
    };
    // The densities are w_in = I / S and w_out = (1 - I) / (1 - S), here 2 and 0.4, which give (2
    // - 0.4) / ln 5, about 0.994.
    const double wIn = 0.75 / 0.375, wOut = 0.25 / 0.625;
    // The community count matters besides the shares: I = 1 and S = 0.5 gives nothing for one
    // community but 0 for two, where w_out = 0 drives the quotient to its limit 0. With I = S both
    // densities are 1 and the formula would be 0 / 0.
    const Case cases[] = {
        {"two groups", 0.75, 0.375, 2, (wIn - wOut) / (std::log(wIn) - std::log(wOut))},
        {"one community", 1.0, 1.0, 1, std::nullopt},
        {"one community of a disconnected network", 1.0, 0.5, 1, std::nullopt},
        {"no edge inside (singletons)", 0.0, 0.0625, 16, std::nullopt},
        {"inside no denser than outside", 0.25, 0.5, 2, std::nullopt},
        {"inside exactly as dense as outside", 0.5, 0.5, 2, std::nullopt},
        {"components: no edge outside", 1.0, 0.5, 2, 0.0},
    };
    for (const Case& c : cases) {
        // This compares optionals, so an estimate of 0.0 and no estimate at all are different
        // results.
        EXPECT_EQ(plantedResolution(c.inside, c.squares, c.communities), c.expected) << c.what;
    }
}

TEST(ResolutionProfile, AMemberIsStableWhenItsEstimateFallsInItsRange) {
    const std::vector<FrontMember> front = handFront();
    const std::vector<ProfileEntry> profile = resolutionProfile(front, 16, 17);
    for (const ProfileEntry& e : profile) {
        const FrontMember& m = front[e.member];
        EXPECT_EQ(e.gammaHat, plantedResolution(inside(m), m.raw.second, m.communityCount));
        // Both ends of the range count as inside, and an entry without an estimate must be
        // unstable.
        EXPECT_EQ(e.stable, e.gammaHat && e.gammaLow <= *e.gammaHat && *e.gammaHat <= e.gammaHigh);
    }
    // Member 1: w_in = 2, w_out = 0.4, gamma-hat 0.994 in [0.4, 1].
    EXPECT_TRUE(profile[1].stable);
    EXPECT_FALSE(profile[0].stable) << "one community has no estimate";
    EXPECT_FALSE(profile[3].stable) << "singletons have no estimate";
}

// Random fronts on a coarse grid of values, so that equal slopes, equal lines
// and duplicated members are common, checked against every member directly.
// Q_gamma of the envelope is convex in gamma, so a line rises above it, if
// anywhere, at a boundary, at 0 or as gamma grows: checking there proves the
// envelope; a fine grid of gammas is checked besides.
TEST(ResolutionProfile, MatchesTheBestMemberAtEveryGammaOnRandomFronts) {
    // The seed is fixed and values are drawn with %, because the standard fixes the engine's
    // sequence but not the results of the library's distributions.
    std::mt19937 random(31);
    std::vector<double> gammas;
    for (int k = -300; k <= 300; ++k) {
        // These are 601 values from 0.001 to 1000, evenly spaced on a logarithmic scale.
        gammas.push_back(std::pow(10.0, k / 100.0));
    }
    for (int trial = 0; trial < 400; ++trial) {
        const int m = 1 + static_cast<int>(random() % 40);
        // With 16 steps equal slopes and equal lines turn up often; with 4096 they are rare and
        // the envelope can hold more members.
        const int steps = trial % 2 == 0 ? 16 : 4096;
        std::vector<FrontMember> front;
        for (int i = 0; i < m; ++i) {
            // The test for i > 0 comes first because an empty front has nothing to copy and
            // random() % 0 is undefined.
            if (i > 0 && random() % 5 == 0) {
                front.push_back(front[random() % i]);  // a duplicate
                continue;
            }
            const double s = static_cast<double>(1 + random() % steps) / steps;
            const double in = static_cast<double>(random() % (steps + 1)) / steps;
            front.push_back(lineMember(in, s, 1 + static_cast<int>(random() % 9)));
        }
        const std::vector<ProfileEntry> profile = resolutionProfile(front, 16, 17);
        ASSERT_FALSE(profile.empty());
        EXPECT_EQ(profile.front().gammaLow, 0.0);
        EXPECT_EQ(profile.back().gammaHigh, kInfinity);
        for (std::size_t k = 0; k < profile.size(); ++k) {
            // Ranges have positive width and meet exactly, so together they cover all gammas from
            // 0 upwards without a gap.
            EXPECT_LT(profile[k].gammaLow, profile[k].gammaHigh) << trial;
            if (k + 1 < profile.size()) {
                EXPECT_EQ(profile[k].gammaHigh, profile[k + 1].gammaLow) << trial;
            }
            const FrontMember& chosen = front[profile[k].member];
            for (int i = 0; i < profile[k].member; ++i) {
                EXPECT_FALSE(front[i].raw == chosen.raw)
                    << trial << ": an earlier member stands for equal lines";
            }
        }
        // Requires entry k to be as high at gamma as the best of all members. The tolerance grows
        // with gamma because the term gamma * S, and with it the rounding error, does too.
        auto check = [&](double gamma, std::size_t k) {
            double best = -kInfinity;
            for (const FrontMember& member : front) {
                best = std::max(best, valueAt(member, gamma));
            }
            const double tolerance = 1e-12 * (1.0 + gamma);
            EXPECT_GE(valueAt(front[profile[k].member], gamma), best - tolerance)
                << "trial " << trial << " gamma " << gamma;
        };
        for (std::size_t k = 0; k < profile.size(); ++k) {
            check(profile[k].gammaLow, k);
            // The last range has no finite end or midpoint to evaluate; the slope check further
            // down covers it instead.
            if (std::isfinite(profile[k].gammaHigh)) {
                check(profile[k].gammaHigh, k);
                check((profile[k].gammaLow + profile[k].gammaHigh) / 2, k);
            }
        }
        for (double gamma : gammas) {
            // A gamma on a boundary belongs to two entries. The first is taken, which is enough
            // because both lines meet there within the tolerance.
            const auto holder = std::find_if(profile.begin(), profile.end(), [&](const auto& e) {
                return e.gammaLow <= gamma && gamma <= e.gammaHigh;
            });
            ASSERT_NE(holder, profile.end());
            check(gamma, holder - profile.begin());
        }
        // As gamma grows the flattest line wins, the highest of the flattest.
        const FrontMember& last = front[profile.back().member];
        for (const FrontMember& member : front) {
            EXPECT_TRUE(member.raw.second > last.raw.second ||
                        (member.raw.second == last.raw.second && inside(member) <= inside(last)))
                << trial;
        }
        // The same inputs give the same bits.
        const std::vector<ProfileEntry> again = resolutionProfile(front, 16, 17);
        ASSERT_EQ(again.size(), profile.size());
        for (std::size_t k = 0; k < profile.size(); ++k) {
            // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
            EXPECT_EQ(std::memcmp(&again[k].gammaLow, &profile[k].gammaLow, sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&again[k].gammaHigh, &profile[k].gammaHigh, sizeof(double)), 0);
        }
    }
}

TEST(ResolutionProfile, LeavesOutMembersWithoutFiniteValues) {
    std::vector<FrontMember> front = handFront();
    front[2].raw.second = std::nan("");
    front[1].raw.first = kInfinity;
    // With members 1 and 2 gone, member 3 reaches the envelope: it takes over from member 0 at
    // 0.4375 / 0.6875, about 0.64, and gives way to member 4 at 0.5625 / 0.25 = 2.25.
    EXPECT_EQ(membersOf(resolutionProfile(front, 16, 17)), (std::vector<int>{0, 3, 4}));
    EXPECT_TRUE(resolutionProfile(std::vector<FrontMember>{}, 16, 17).empty());
}

TEST(ResolutionProfile, EqualSlopesKeepTheHigherLineAndEqualLinesTheEarlierMember) {
    const std::vector<FrontMember> front = {lineMember(0.5, 0.25), lineMember(0.75, 0.25),
                                            lineMember(0.75, 0.25), lineMember(1.0, 1.0, 1)};
    // Members 1 and 2 are the same line, so the lower index stands for both, and member 0 lies
    // below them everywhere. Member 3 leads until (1 - 0.75) / (1 - 0.25) = 1/3.
    EXPECT_EQ(membersOf(resolutionProfile(front, 16, 17)), (std::vector<int>{3, 1}));
    // A line through the crossing of its neighbours wins at one gamma only.
    const std::vector<FrontMember> collinear = {lineMember(1.0, 1.0, 1), lineMember(0.5, 0.5),
                                                lineMember(0.0, 0.0)};
    EXPECT_EQ(membersOf(resolutionProfile(collinear, 16, 17)), (std::vector<int>{0, 2}));
}

// The complete graph on 20 nodes: every partition's line passes through
// Q_gamma = -1/19 at gamma = 20/19, so in exact arithmetic only one community
// and all singletons top the others over a range; rounding in the objectives
// scatters the crossings of the others by about 1e-16.
TEST(ResolutionProfile, RangesWithinRoundingAreNoMembers) {
    const int n = 20;
    // The neighbours of node v lie from offsets[v] up to offsets[v + 1], which makes 19 entries
    // per node and 380 in all.
    std::vector<int> offsets = {0};
    std::vector<int> neighbours;
    for (int v = 0; v < n; ++v) {
        for (int u = 0; u < n; ++u) {
            if (u != v) {
                neighbours.push_back(u);
            }
        }
        offsets.push_back(static_cast<int>(neighbours.size()));
    }
    const Network complete(offsets, neighbours);
    // Community sizes of each member, in node order.
    const std::vector<std::vector<int>> sizes = {
        {20},
        {10, 10},
        {5, 5, 5, 5},
        {4, 4, 3, 3, 3, 3},
        {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {7, 13},
        {3, 17}};
    std::vector<FrontMember> front;
    for (const std::vector<int>& parts : sizes) {
        std::vector<int> labels;
        for (int c = 0; c < static_cast<int>(parts.size()); ++c) {
            labels.insert(labels.end(), parts[c], c);
        }
        Individual x;
        for (int v = 0; v < n; ++v) {
            // Each node points at the first node of its community.
            x.appendGene(static_cast<int>(std::find(labels.begin(), labels.end(), labels[v]) -
                                          labels.begin()));
        }
        FrontMember& m = front.emplace_back();
        // The real objective functions are used instead of closed formulas, because their rounding
        // is what the test needs.
        m.raw = {interEdgeFraction(x, complete), degreeShareSquares(x, complete)};
        m.q = 1.0 - m.raw.first - m.raw.second;
        m.communityCount = static_cast<int>(parts.size());
    }
    const std::vector<ProfileEntry> profile = resolutionProfile(front, 16, 17);
    ASSERT_EQ(membersOf(profile), (std::vector<int>{0, 5})) << "one community, then all singletons";
    EXPECT_NEAR(profile[0].gammaHigh, 20.0 / 19.0, 1e-12);
    EXPECT_GT(profile[0].gammaHigh - profile[0].gammaLow, kRoundingWidth * profile[0].gammaHigh);
}

// Two triangles 0-1-2 and 3-4-5 joined by the edge 2-3.
const Network& twoTriangles() {
    static const Network network({0, 2, 4, 7, 10, 12, 14},
                                 {1, 2, 0, 2, 0, 1, 3, 2, 4, 5, 3, 5, 3, 4});
    return network;
}

TEST(ResolutionProfile, FinalFiguresListItAndItsGammaOneMemberHasTheHighestQ) {
    const std::vector<std::vector<int>> partitions = {
        {1, 0, 1, 2, 3, 4},  // one community
        {1, 0, 1, 4, 3, 4},  // the two triangles
        {0, 1, 2, 3, 4, 5},  // singletons
        {1, 0, 2, 4, 3, 4},  // a pair, a singleton and a triangle
        {1, 0, 1, 4, 3, 4},  // the triangles again
    };
    for (auto [first, second] : {std::pair{16, 17}, {17, 16}}) {
        std::vector<Individual> archive;
        std::vector<std::pair<double, double>> raw;
        for (const std::vector<int>& genes : partitions) {
            Individual& x = archive.emplace_back();
            for (int g : genes) {
                x.appendGene(g);
            }
            const double inter = interEdgeFraction(x, twoTriangles());
            const double squares = degreeShareSquares(x, twoTriangles());
            // Each pass stores the objectives in its own order, and raw and the individual must
            // carry the same pair.
            raw.push_back(first == 16 ? std::pair{inter, squares} : std::pair{squares, inter});
            x.setFirstObjectiveValue(raw.back().first);
            x.setSecondObjectiveValue(raw.back().second);
        }
        SearchSettings settings;
        settings.firstObjective = first;
        settings.secondObjective = second;
        settings.selection = SelectionType::MaxModularity;
        RunResult result;
        testing_support::CapturedOutput console;
        computeFinalFigures(result, archive, raw, twoTriangles(), {}, {}, settings, console.file());
        // In units of (I, S) the members are (1, 1), (6/7, 1/2), (0, 34/196) and (4/7, 74/196).
        // The boundaries are therefore 2/7, 7/3 and 2.8, and member 3 precedes member 2. The
        // repeated triangles do not appear.
        EXPECT_EQ(membersOf(result.profile), (std::vector<int>{0, 1, 3, 2})) << first;
        EXPECT_EQ(membersOf(result.profile),
                  membersOf(resolutionProfile(result.front, first, second)));
        // At gamma 1 a line's height is Q itself, so the entry holding gamma 1 must be the member
        // that MaxModularity selects.
        const auto atOne =
            std::find_if(result.profile.begin(), result.profile.end(),
                         [](const auto& e) { return e.gammaLow <= 1 && 1 <= e.gammaHigh; });
        ASSERT_NE(atOne, result.profile.end());
        EXPECT_EQ(atOne->member, result.selected.front());
        EXPECT_EQ(atOne->q, result.front[atOne->member].q);
        // Here w_in = 12/7 and w_out = 2/7, so the estimate is (10/7) / ln 6, about 0.80, within
        // [2/7, 7/3].
        EXPECT_TRUE(atOne->stable) << "the two triangles fit a planted partition near gamma 1";
    }
}

}  // namespace
}  // namespace commpare
