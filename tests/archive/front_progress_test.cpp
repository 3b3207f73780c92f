#include "archive/front_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "archive/archive_test_support.h"
#include "archive/pareto_archive.h"

namespace commpare {
namespace {

using testing_support::candidate;
using testing_support::idOf;

// Whole-number points, so that every weighted sum below is exact.
std::vector<Individual> randomPoints(std::mt19937& engine, int count, int range) {
    std::uniform_int_distribution<int> coordinate(0, range);
    std::vector<Individual> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(candidate(i, coordinate(engine), coordinate(engine)));
    }
    return points;
}

// The points that alone (with points of equal values) minimise
// p a + q b for some whole p, q > 0. Between two neighbouring slopes at
// which the minimiser can change (those of the segments between points),
// the minimiser set is constant; the mediant of the two slopes lies strictly
// between them, so trying the mediants and both ends finds every such point.
std::vector<unsigned char> bruteHull(const std::vector<Individual>& points) {
    struct Slope {
        std::int64_t p;
        std::int64_t q;
    };
    std::vector<Slope> slopes{{0, 1}, {1, 0}};
    for (const Individual& x : points) {
        for (const Individual& y : points) {
            const auto da =
                static_cast<std::int64_t>(x.firstObjectiveValue() - y.firstObjectiveValue());
            const auto db =
                static_cast<std::int64_t>(y.secondObjectiveValue() - x.secondObjectiveValue());
            if (da > 0 && db > 0) {
                slopes.push_back({db, da});  // p a + q b equal at both ends: p da = q db
            }
        }
    }
    std::sort(slopes.begin(), slopes.end(), [](Slope l, Slope r) { return l.p * r.q < r.p * l.q; });
    std::vector<unsigned char> hull(points.size(), 0);
    for (std::size_t k = 0; k + 1 < slopes.size(); ++k) {
        const Slope w{slopes[k].p + slopes[k + 1].p, slopes[k].q + slopes[k + 1].q};
        if (w.p == 0 || w.q == 0) {
            continue;
        }
        auto sum = [&](const Individual& x) {
            return w.p * static_cast<std::int64_t>(x.firstObjectiveValue()) +
                   w.q * static_cast<std::int64_t>(x.secondObjectiveValue());
        };
        std::int64_t least = sum(points[0]);
        for (const Individual& x : points) {
            least = std::min(least, sum(x));
        }
        std::vector<std::size_t> minimisers;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (sum(points[i]) == least) {
                minimisers.push_back(i);
            }
        }
        const bool alone = std::all_of(minimisers.begin(), minimisers.end(), [&](std::size_t i) {
            return points[i].firstObjectiveValue() == points[minimisers[0]].firstObjectiveValue() &&
                   points[i].secondObjectiveValue() == points[minimisers[0]].secondObjectiveValue();
        });
        if (alone) {
            for (const std::size_t i : minimisers) {
                hull[i] = 1;
            }
        }
    }
    return hull;
}

std::vector<FrontPoint> pointsOf(const std::vector<Individual>& members) {
    std::vector<FrontPoint> points;
    for (const Individual& member : members) {
        points.push_back({member.firstObjectiveValue(), member.secondObjectiveValue()});
    }
    return points;
}

TEST(LowerHull, MarksTheMinimisersOfEveryPositiveWeighting) {
    std::mt19937 engine(17);
    std::vector<unsigned char> marks;
    std::vector<int> scratch;
    for (int t = 0; t < 400; ++t) {
        // Few distinct values: ties, equal points and collinear runs abound.
        const std::vector<Individual> points =
            randomPoints(engine, 1 + t % 25, t % 2 == 0 ? 6 : 1000);
        markLowerHull(pointsOf(points), marks, scratch);
        ASSERT_EQ(marks, bruteHull(points)) << "case " << t;
    }
    markLowerHull({}, marks, scratch);
    EXPECT_TRUE(marks.empty());
    const std::vector<Individual> withNan{candidate(0, 1, 1), candidate(1, std::nan(""), 0)};
    markLowerHull(pointsOf(withNan), marks, scratch);
    EXPECT_EQ(marks, (std::vector<unsigned char>{1, 0}));
}

TEST(HullHeights, MeasureHowFarAPointLiesAboveTheHullInSpans) {
    // The hull runs (0, 10) - (2, 2) - (6, 0) and on level; second values span 10.
    const std::vector<FrontPoint> points{{0, 10}, {2, 2},   {6, 0}, {1, 9},
                                         {4, 3},  {8, 0.5}, {2, 2}, {std::nan(""), 1}};
    std::vector<unsigned char> onHull;
    std::vector<int> scratch;
    markLowerHull(std::span<const FrontPoint>(points), onHull, scratch);
    std::vector<double> heights;
    hullHeights(points, onHull, heights, scratch);
    ASSERT_EQ(heights.size(), points.size());
    const double expected[] = {0, 0, 0, (9 - 6) / 10.0, (3 - 1) / 10.0, 0.5 / 10.0, 0};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(heights[i], expected[i]) << "point " << i;
    }
    EXPECT_TRUE(std::isinf(heights[7]));
}

TEST(FrontSnapshot, CountsOnlyPointsBeyondTheHullByMoreThanItsTolerance) {
    // Spans of 1000 in both values: the tolerance is 10 in each. (150, 700)
    // lies above the hull of the others.
    FrontSnapshot front;
    front.take(std::vector<Individual>{candidate(0, 0, 1000), candidate(1, 150, 700),
                                       candidate(2, 200, 400), candidate(3, 1000, 0)});
    struct Case {
        double a;
        double b;
        bool extends;
    };
    for (const Case c :
         {Case{200, 400, false}, Case{195, 395, false}, Case{185, 395, true}, Case{140, 690, false},
          Case{600, 190, false}, Case{600, 180, true}, Case{-11, 2000, true}, Case{1000, -5, false},
          Case{1000, -11, true}, Case{2000, 2000, false}}) {
        EXPECT_EQ(front.extendedBy(c.a, c.b), c.extends) << c.a << ", " << c.b;
    }
    front.take({});
    EXPECT_TRUE(front.extendedBy(5, 5));
}

// A full archive that spreads across scales lets go of the point whose
// community count is most nearly covered by the others, never a hull vertex
// nor the coarsest or finest count.
TEST(ParetoArchive, SpreadAcrossScalesGivesUpTheBestCoveredCount) {
    // Points 0, 1 and 4 are the hull's vertices; 2 and 3 lie above it.
    struct Point {
        double a;
        double b;
        int communities;
    };
    const std::vector<Point> members{
        {0.0, 1.0, 1}, {0.2, 0.3, 4}, {0.3, 0.28, 8}, {0.5, 0.2, 16}, {1.0, 0.0, 1000}};
    struct Case {
        Point offered;
        std::vector<int> kept;
    };
    const Case cases[] = {
        // Shares 8 with member 2, which lies farther above the hull: 2 goes.
        {{0.4, 0.24, 8}, {0, 1, 3, 4, 5}},
        // 12 sits between 8 and 16 (cost 2), less than member 2 (16 / 4).
        {{0.4, 0.24, 12}, {0, 1, 2, 3, 4}},
        // Member 3's neighbours would be 8 and 18: the cheapest to lose.
        {{0.4, 0.24, 18}, {0, 1, 2, 4, 5}},
        // A new finest count always enters.
        {{0.4, 0.24, 2000}, {0, 1, 3, 4, 5}},
        // A hull vertex sharing the finest count: both stay, 2 goes.
        {{0.6, 0.05, 1000}, {0, 1, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        ParetoArchive archive(nullptr);
        archive.spreadAcrossScales(true);
        for (int id = 0; id < static_cast<int>(members.size()); ++id) {
            const Point& p = members[static_cast<std::size_t>(id)];
            archive.updateArchive(candidate(id, p.a, p.b), 5, static_cast<std::uint64_t>(id),
                                  p.communities);
        }
        ASSERT_EQ(archive.size(), 5);
        archive.updateArchive(candidate(5, c.offered.a, c.offered.b), 5, 5u, c.offered.communities);
        std::vector<int> ids;
        for (int i = 0; i < archive.size(); ++i) {
            ids.push_back(idOf(archive.members()[static_cast<std::size_t>(i)]));
            EXPECT_EQ(archive.memberKey(i), static_cast<std::uint64_t>(ids.back()));
        }
        EXPECT_EQ(ids, c.kept) << "offered " << c.offered.communities << " communities";
    }
}

// The spreading archive holds weakly nondominated points only: a tie in one
// value and a win in the other removes a member, and a point equal to a
// member in both values is refused. The plain archive keeps all of them.
TEST(ParetoArchive, SpreadingArchiveRefusesAndRemovesWeaklyDominatedPoints) {
    struct Case {
        double a;
        double b;
        std::vector<int> spreading;
        std::vector<int> plain;
    };
    // Members: 0 at (0, 2), 1 at (1, 1), 2 at (2, 0).
    const Case cases[] = {
        {1.0, 0.5, {0, 2, 3}, {0, 1, 2, 3}},  // ties member 1's first value, beats its second
        {1.0, 1.0, {0, 1, 2}, {0, 1, 2, 3}},  // equal to member 1
        {1.5, 1.0, {0, 1, 2}, {0, 1, 2, 3}},  // member 1 ties its second value and beats its first
        {0.5, 0.5, {0, 2, 3}, {0, 2, 3}},     // beats member 1 in both: removed either way
        {0.5, 1.5, {0, 1, 2, 3}, {0, 1, 2, 3}},  // nondominated
    };
    for (const Case& c : cases) {
        for (const bool spread : {true, false}) {
            ParetoArchive archive(nullptr);
            archive.spreadAcrossScales(spread);
            const double points[3][2] = {{0, 2}, {1, 1}, {2, 0}};
            for (int id = 0; id < 3; ++id) {
                archive.updateArchive(candidate(id, points[id][0], points[id][1]), 10,
                                      static_cast<std::uint64_t>(id), id + 1);
            }
            archive.updateArchive(candidate(3, c.a, c.b), 10, 3u, 4);
            std::vector<int> ids;
            for (const Individual& member : archive.members()) {
                ids.push_back(idOf(member));
            }
            EXPECT_EQ(ids, spread ? c.spreading : c.plain)
                << "(" << c.a << ", " << c.b << ")" << (spread ? " spreading" : " plain");
        }
    }
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

using testing_support::candidate;

TEST(NearestGaps, MeasuresEachMemberToItsNearestNeighbourInSpans) {
    // Spans 10 and 100: a step of 1 in the first value weighs what 10 in the
    // second does.
    const std::vector<Individual> members{candidate(0, 0, 100), candidate(1, 1, 90),
                                          candidate(2, 10, 0), candidate(3, 1, 90),
                                          candidate(4, std::nan(""), 5)};
    std::vector<double> gaps;
    std::vector<int> scratch;
    nearestGaps(pointsOf(members), gaps, scratch);
    ASSERT_EQ(gaps.size(), 5u);
    EXPECT_DOUBLE_EQ(gaps[0], 0.1 + 0.1);
    EXPECT_EQ(gaps[1], 0.0);
    EXPECT_EQ(gaps[3], 0.0);
    EXPECT_DOUBLE_EQ(gaps[2], 0.9 + 0.9);
    EXPECT_TRUE(std::isinf(gaps[4]));
    nearestGaps(pointsOf({candidate(0, 1, 1)}), gaps, scratch);
    EXPECT_TRUE(std::isinf(gaps[0]));
}

}  // namespace
}  // namespace commpare
