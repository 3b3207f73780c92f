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

TEST(LowerHull, MarksTheMinimisersOfEveryPositiveWeighting) {
    std::mt19937 engine(17);
    std::vector<unsigned char> marks;
    std::vector<int> scratch;
    for (int t = 0; t < 400; ++t) {
        // Few distinct values: ties, equal points and collinear runs abound.
        const std::vector<Individual> points =
            randomPoints(engine, 1 + t % 25, t % 2 == 0 ? 6 : 1000);
        markLowerHull(points, marks, scratch);
        ASSERT_EQ(marks, bruteHull(points)) << "case " << t;
    }
    markLowerHull({}, marks, scratch);
    EXPECT_TRUE(marks.empty());
    const std::vector<Individual> withNan{candidate(0, 1, 1), candidate(1, std::nan(""), 0)};
    markLowerHull(withNan, marks, scratch);
    EXPECT_EQ(marks, (std::vector<unsigned char>{1, 0}));
}

TEST(FrontSnapshot, CountsOnlyPointsBeyondTheFrontByMoreThanItsTolerance) {
    // A front spanning 1000 in both values: the tolerance is 10 in each.
    FrontSnapshot front;
    front.take(std::vector<Individual>{candidate(0, 0, 1000), candidate(1, 500, 500),
                                       candidate(2, 1000, 0)});
    struct Case {
        double a;
        double b;
        bool extends;
    };
    for (const Case c : {Case{500, 500, false}, Case{495, 495, false}, Case{489, 495, true},
                         Case{495, 489, true}, Case{600, 600, false}, Case{-11, 2000, true},
                         Case{250, 750, true}, Case{1000, -5, false}, Case{1000, -11, true}}) {
        EXPECT_EQ(front.extendedBy(c.a, c.b), c.extends) << c.a << ", " << c.b;
    }
    front.take({});
    EXPECT_TRUE(front.extendedBy(5, 5));
}

// A full archive that must give up a place spares the hull's vertices: the
// member of highest modularity at any resolution stays.
TEST(ParetoArchive, SparesHullVerticesWhenItGivesUpAPlace) {
    for (const bool spare : {false, true}) {
        ParetoArchive archive(nullptr);
        archive.spareHullVertices(spare);
        // Three members share one cell; 0 and 1 are hull vertices, 2 lies
        // above the hull between them.
        archive.updateArchive(candidate(0, 0.12, 0.15), 5);
        archive.updateArchive(candidate(1, 0.15, 0.12), 5);
        archive.updateArchive(candidate(2, 0.135, 0.14), 5);
        archive.updateArchive(candidate(3, 0.0, 1.0), 5);
        archive.updateArchive(candidate(4, 1.0, 0.0), 5);
        ASSERT_EQ(archive.size(), 5);
        archive.updateArchive(candidate(5, 0.05, 0.5), 5);
        std::vector<int> ids;
        for (const Individual& m : archive.members()) {
            ids.push_back(idOf(m));
        }
        EXPECT_EQ(ids,
                  spare ? (std::vector<int>{0, 1, 3, 4, 5}) : (std::vector<int>{1, 2, 3, 4, 5}));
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
    nearestGaps(members, gaps, scratch);
    ASSERT_EQ(gaps.size(), 5u);
    EXPECT_DOUBLE_EQ(gaps[0], 0.1 + 0.1);
    EXPECT_EQ(gaps[1], 0.0);
    EXPECT_EQ(gaps[3], 0.0);
    EXPECT_DOUBLE_EQ(gaps[2], 0.9 + 0.9);
    EXPECT_TRUE(std::isinf(gaps[4]));
    nearestGaps(std::vector<Individual>{candidate(0, 1, 1)}, gaps, scratch);
    EXPECT_TRUE(std::isinf(gaps[0]));
}

}  // namespace
}  // namespace commpare
