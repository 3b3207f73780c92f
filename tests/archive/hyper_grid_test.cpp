/*
 * Checks the grid that ParetoArchive lays over the two objective values of its members. The
 * value-parameterised tests go from the inside out: first the step from one scaled value to a row
 * or column number, then a whole rebuild, where the bounds give the widths, the widths scale the
 * values and the scaled values pick the cells. The remaining tests look at the bounds and widths
 * of an empty archive, the guard against tiny spans, the widening of bounds and the copying of a
 * member. Messages go to a captured stream, so their exact text is compared along with the
 * numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "archive/archive_test_support.h"
#include "archive/pareto_archive.h"

namespace commpare {
namespace {

using testing_support::candidate;
using testing_support::CapturedOutput;
using testing_support::idOf;

// The volatile read keeps the division out of constant folding, so 0.0 / 0.0 is carried out at run
// time and yields a NaN.
double notANumber() {
    volatile double zero = 0.0;
    return zero / zero;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One scaled value with the coordinate it must give and the exact text it must write; an empty
// string demands silence.
struct CoordinateCase {
    const char* name;
    double x;
    int expected;
    const char* messages;
};

class CellCoordinate : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(CellCoordinate, TruncatesTheScaledValueAndReportsValuesAboveOne) {
    const CoordinateCase& c = GetParam();
    CapturedOutput out;
    ParetoArchive archive(out.file());
    EXPECT_EQ(archive.cellCoordinate(c.x), c.expected);
    EXPECT_EQ(out.text(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CellCoordinate,
    ::testing::Values(CoordinateCase{"Zero", 0.0, 0, ""},
                      CoordinateCase{"FirstCellEnd", 0.09999, 0, ""},
                      CoordinateCase{"SecondCellStart", 0.1, 1, ""},
                      CoordinateCase{"NinthCellEnd", 0.89999, 8, ""},
                      CoordinateCase{"LastCellStart", 0.9, 9, ""},
                      CoordinateCase{"OneJoinsTheLastCell", 1.0, 9, ""},
                      CoordinateCase{"SlightlyNegativeTruncatesToZero", -0.05, 0, ""},
                      CoordinateCase{"NegativeIsNotReported", -0.5, -5, ""},
                      CoordinateCase{"AboveOneReportedAndLowered", 1.05, 9, "ERROR!\n"},
                      CoordinateCase{"AboveOneReportedAndKept", 1.2, 12, "ERROR!\n"},
                      CoordinateCase{"BeyondIntRange", 1e300, INT_MIN, "ERROR!\n"},
                      CoordinateCase{"NotANumber", notANumber(), INT_MIN, ""},
                      CoordinateCase{"Infinite", kInfinity, INT_MIN, "ERROR!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Point {
    double first;
    double second;
};

// The entry expectedCells[i] is the cell of members[i], written as row * 10 + column. The four
// bounds are those after the last member was offered.
struct RebuildCase {
    const char* name;
    std::vector<Point> members;  // offered in order, mutually non-dominated
    std::vector<int> expectedCells;
    double firstMin, firstMax, secondMin, secondMax;
    const char* messages;
};

class RebuildGrid : public ::testing::TestWithParam<RebuildCase> {};

// Members get their position in the table as id, so the ids read back from a cell show both who is
// in it and in which order.
TEST_P(RebuildGrid, PutsEveryMemberInTheCellOfItsValuesInArchiveOrder) {
    const RebuildCase& c = GetParam();
    CapturedOutput out;
    ParetoArchive archive(out.file());
    for (std::size_t i = 0; i < c.members.size(); ++i) {
        // ReferenceArchive compares the size limit as unsigned, where -1 turns into 4294967295;
        // with the same argument here, no member is expected to be refused for lack of room.
        archive.updateArchive(
            candidate(static_cast<int>(i), c.members[i].first, c.members[i].second), -1);
    }
    // Stops the test at once, because with a member missing the bounds and cells below would
    // differ for a reason that has nothing to do with the grid.
    ASSERT_EQ(archive.size(), static_cast<int>(c.members.size())) << "every member is kept";
    EXPECT_EQ(archive.firstMin(), c.firstMin);
    EXPECT_EQ(archive.firstMax(), c.firstMax);
    EXPECT_EQ(archive.secondMin(), c.secondMin);
    EXPECT_EQ(archive.secondMax(), c.secondMax);
    EXPECT_EQ(out.text(), c.messages);

    // Turns the table round, from a cell per member to the members per cell. Cells {0, 0} become
    // the list 0, 1 in cell 0 and empty lists elsewhere; ids are appended in ascending order,
    // which is archive order as nothing was removed.
    std::vector<std::vector<int>> expected(ParetoArchive::kCellCount);
    for (std::size_t i = 0; i < c.expectedCells.size(); ++i) {
        expected[c.expectedCells[i]].push_back(static_cast<int>(i));
    }
    // Cells that should be empty are compared too, so a member filed in a second place also fails
    // the test.
    for (int index = 0; index < ParetoArchive::kCellCount; ++index) {
        std::vector<int> ids;
        for (int i = 0; i < archive.cell(index).size(); ++i) {
            ids.push_back(idOf(archive.cellMember(index, i)));
        }
        EXPECT_EQ(ids, expected[index]) << "cell " << index;
    }
}

// In CellsFollowTheScaledValues both spans are 1, so (0.25, 0.5) gives row 2 and column 5, cell
// 25. Above the seed, the span is 3e9 - 1e9 = 2e9 and 2e9 scales to 0.5, hence row 5. The NaN and
// infinite members stand last: messages add up over the whole sequence of updates, and an earlier
// place would let later rebuilds report them again.
INSTANTIATE_TEST_SUITE_P(
    Table, RebuildGrid,
    ::testing::Values(
        // One member: both spans are 0, both widths 1.0, cell 0.
        RebuildCase{"SingleMemberInCellZero", {{3, 4}}, {0}, 3, 3, 4, 4, ""},
        // Equal first values: width 1.0, every member in row 0.
        RebuildCase{
            "SharedFirstValueGivesRowZero", {{2, 0}, {2, 1}, {2, 5}}, {0, 2, 9}, 2, 2, 0, 5, ""},
        // The highest values scale to 1.0, whose 10 is lowered to 9.
        RebuildCase{
            "HighestValuesInTheLastRowAndColumn", {{0, 1}, {1, 0}}, {9, 90}, 0, 1, 0, 1, ""},
        RebuildCase{"IdenticalValuesShareACell", {{1, 1}, {1, 1}}, {0, 0}, 1, 1, 1, 1, ""},
        RebuildCase{"CellsFollowTheScaledValues",
                    {{0, 1}, {0.25, 0.5}, {0.5, 0.25}, {1, 0}},
                    {9, 25, 52, 90},
                    0,
                    1,
                    0,
                    1,
                    ""},
        // Values above the seed 1.0e9 never lower the minimum below it.
        RebuildCase{
            "AllAboveTheSeedKeepItAsMinimum", {{2e9, 1}, {3e9, 0}}, {59, 90}, 1e9, 3e9, 0, 1, ""},
        RebuildCase{"AllBelowTheNegativeSeedKeepItAsMaximum",
                    {{-3e9, 1}, {-2e9, 0}},
                    {9, 50},
                    -3e9,
                    -1e9,
                    0,
                    1,
                    ""},
        // Not a number widens no bound and has no row: reported, clamped to 0.
        RebuildCase{"NotANumberIsReportedAndClamped",
                    {{0, 1}, {1, 0}, {notANumber(), 0.5}},
                    {9, 90, 5},
                    0,
                    1,
                    0,
                    1,
                    "ERROR!\n"},
        // An infinite maximum makes the span infinite: the finite member
        // scales to 0, the infinite one to inf / inf, which has no row.
        RebuildCase{"InfiniteValueIsReportedAndClamped",
                    {{0, 1}, {kInfinity, 0}},
                    {9, 0},
                    0,
                    kInfinity,
                    0,
                    1,
                    "ERROR!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The seeds are inverted, minimum above maximum, so the span is -2e9. That is below the guard as
// well, and both widths come out as 1.0.
TEST(HyperGrid, BoundsBeforeAnyMemberAreTheSeedsAndGiveUnitWidths) {
    ParetoArchive archive;
    EXPECT_EQ(archive.firstMin(), 1.0e9);
    EXPECT_EQ(archive.firstMax(), -1.0e9);
    EXPECT_EQ(archive.secondMin(), 1.0e9);
    EXPECT_EQ(archive.secondMax(), -1.0e9);
    EXPECT_EQ(archive.cellWidths(), std::make_pair(1.0, 1.0));
    for (int index = 0; index < ParetoArchive::kCellCount; ++index) {
        EXPECT_EQ(archive.cell(index).size(), 0);
    }
}

// The first value rises while the second falls, so no candidate dominates another and all three
// stay to shape the bounds.
TEST(HyperGrid, WidthsBelowTheGuardBecomeOne) {
    CapturedOutput out;
    ParetoArchive archive(out.file());
    archive.updateArchive(candidate(0, 0.0, 1.0), -1);
    archive.updateArchive(candidate(1, 5e-13, 0.0), -1);
    // The second 1.0 is the true span from 0.0 to 1.0; the first one replaces 5e-13.
    EXPECT_EQ(archive.cellWidths(), std::make_pair(1.0, 1.0)) << "a span of 5e-13 is degenerate";

    archive.updateArchive(candidate(2, 2e-12, -1.0), -1);
    EXPECT_EQ(archive.cellWidths(), std::make_pair(2e-12, 2.0)) << "a span of 2e-12 is kept";
}

// A first value lies below the minimum seed and above the maximum seed at once, so both tests must
// run; skipping the maximum after a new minimum would leave it at -1e9.
TEST(HyperGrid, ExtendBoundsTestsMinimumAndMaximumIndependently) {
    ParetoArchive archive;
    archive.extendBounds(candidate(0, 0.5, -2.0));
    EXPECT_EQ(archive.firstMin(), 0.5);
    EXPECT_EQ(archive.firstMax(), 0.5) << "one value sets both bounds of unset seeds";
    EXPECT_EQ(archive.secondMin(), -2.0);
    EXPECT_EQ(archive.secondMax(), -2.0);
    // Here 0.7 moves just the first maximum and -3.0 just the second minimum.
    archive.extendBounds(candidate(1, 0.7, -3.0));
    EXPECT_EQ(archive.firstMin(), 0.5);
    EXPECT_EQ(archive.firstMax(), 0.7);
    EXPECT_EQ(archive.secondMin(), -3.0);
    EXPECT_EQ(archive.secondMax(), -2.0);
}

TEST(HyperGrid, CopyMemberIsAnIndependentCopyOfTheCellsMember) {
    ParetoArchive archive;
    archive.updateArchive(candidate(7, 0.0, 1.0), -1);
    archive.updateArchive(candidate(8, 1.0, 0.0), -1);

    // Member 8 at (1.0, 0.0) has row 9 and column 0, cell 90. Equal addresses show that the cell
    // leads to the archive's own element, which makes the separate copy below worth testing.
    EXPECT_EQ(&archive.cellMember(90, 0), &archive.members()[1]);
    Individual copy = archive.copyMember(90, 0);
    EXPECT_EQ(idOf(copy), 8);
    EXPECT_EQ(copy.firstObjectiveValue(), 1.0);
    copy.setGene(0, 99);
    EXPECT_EQ(idOf(archive.cellMember(90, 0)), 8) << "changing the copy leaves the member alone";
}

}  // namespace
}  // namespace commpare
