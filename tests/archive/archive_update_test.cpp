/*
 * Tests how ParetoArchive takes in one candidate at a time: dominance, capacity, the 10 by 10
 * crowding grid, bounds, keys, kept labels and gene storage. Candidates carry their id as gene 0,
 * so archive contents are compared as lists of ids in order. A table of small cases fixes the
 * outcome of a single offer, and seeded random streams compare the archive with ReferenceArchive
 * after each offer. Both also run expectConsistent, which recomputes bounds and cells from the
 * members alone, so that an error shared by the two archives would still show.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "archive/archive_test_support.h"
#include "archive/pareto_archive.h"
#include "archive/reference_archive.h"

namespace commpare {
namespace {

using testing_support::candidate;
using testing_support::CapturedOutput;
using testing_support::idOf;
using testing_support::ReferenceArchive;

// Ids in archive order, so comparing two results checks the order of the members as well as which
// ones are there.
std::vector<int> memberIds(const ParetoArchive& archive) {
    std::vector<int> ids;
    for (const Individual& member : archive.members()) {
        ids.push_back(idOf(member));
    }
    return ids;
}

// Ids in the order the cell lists them. A cell's entries are looked up through cellMember, so a
// stale position shows up as a wrong id.
std::vector<int> cellIds(const ParetoArchive& archive, int index) {
    std::vector<int> ids;
    for (int i = 0; i < archive.cell(index).size(); ++i) {
        ids.push_back(idOf(archive.cellMember(index, i)));
    }
    return ids;
}

// The state every update must leave behind, checked from the definitions: no
// member dominates another; the bounds are the members' extremes, seeded with
// +-1.0e9; each member sits once in the cell its scaled values name and the
// cells hold nothing else.
void expectConsistent(const ParetoArchive& archive) {
    // The seeds show through when all values lie beyond them: a lone member with a first value of
    // 1.6e10 leaves firstMin at 1.0e9, not at 1.6e10. The expected bounds therefore have to start
    // from the same seeds as the archive's.
    const auto& members = archive.members();
    double firstMin = 1.0e9, firstMax = -1.0e9, secondMin = 1.0e9, secondMax = -1.0e9;
    for (const Individual& m : members) {
        firstMin = std::min(firstMin, m.firstObjectiveValue());
        firstMax = std::max(firstMax, m.firstObjectiveValue());
        secondMin = std::min(secondMin, m.secondObjectiveValue());
        secondMax = std::max(secondMax, m.secondObjectiveValue());
        // The inner loop meets m itself too, so the check also requires that no member dominates
        // itself.
        for (const Individual& other : members) {
            ASSERT_FALSE(other.dominates(m)) << idOf(other) << " dominates " << idOf(m);
        }
    }
    ASSERT_EQ(archive.firstMin(), firstMin);
    ASSERT_EQ(archive.firstMax(), firstMax);
    ASSERT_EQ(archive.secondMin(), secondMin);
    ASSERT_EQ(archive.secondMax(), secondMax);

    // A range that is practically flat gets width 1, so a single member scales to 0 instead of
    // dividing zero by zero.
    const double w1 = firstMax - firstMin < 1e-12 ? 1.0 : firstMax - firstMin;
    const double w2 = secondMax - secondMin < 1e-12 ? 1.0 : secondMax - secondMin;
    std::vector<int> seen(members.size(), 0);
    // Walks all cells and counts how often each archive position is listed. The range checks come
    // before the position is used as an index into seen and members.
    for (int index = 0; index < ParetoArchive::kCellCount; ++index) {
        const GridCell& cell = archive.cell(index);
        for (int i = 0; i < cell.size(); ++i) {
            const int position = cell.position(i);
            ASSERT_GE(position, 0);
            ASSERT_LT(position, static_cast<int>(members.size()));
            ASSERT_TRUE(i == 0 || cell.position(i - 1) < position) << "cell in archive order";
            ++seen[position];
            const Individual& m = members[position];
            // The cap at 9 puts the maximum itself, which scales to 1.0 and would give 10, into
            // the last row or column. With bounds 0 and 1 on both objectives, (0, 1) gives row 0
            // and column 9, cell 9; (0.5, 0.55) gives cell 55; (1, 0) gives cell 90.
            const int row =
                std::min(9, static_cast<int>((m.firstObjectiveValue() - firstMin) / w1 * 10.0));
            const int column =
                std::min(9, static_cast<int>((m.secondObjectiveValue() - secondMin) / w2 * 10.0));
            ASSERT_EQ(index, 10 * row + column) << "member " << idOf(m);
        }
    }
    // A count of 0 means a member missing from the grid, and 2 or more means one listed
    // repeatedly.
    for (std::size_t p = 0; p < seen.size(); ++p) {
        ASSERT_EQ(seen[p], 1) << "member at " << p << " appears in the grid once";
    }
}

// The two objective values of one offer; smaller is better in both, so (1, 5) dominates (2, 8).
struct Point {
    double first;
    double second;
};

// Seven members whose first members' cells, in archive order, hold 3, 3 and 1:
// ids 0-2 in cell 9, ids 3-5 in cell 55, id 6 in cell 90.
const std::vector<Point> kThreeThreeOne = {{0.00, 1.00}, {0.01, 0.99}, {0.02, 0.98}, {0.50, 0.55},
                                           {0.51, 0.54}, {0.52, 0.53}, {1.00, 0.00}};
// Ids 0-2 in cell 9, 3-4 in cell 55, 5 in cell 90.
const std::vector<Point> kThreeTwoOne = {{0.00, 1.00}, {0.01, 0.99}, {0.02, 0.98},
                                         {0.50, 0.55}, {0.51, 0.54}, {1.00, 0.00}};
// Ids 0-1 in cell 9, 2-5 in cell 55, 6 in cell 90.
const std::vector<Point> kTwoFourOne = {{0.00, 1.00}, {0.01, 0.99}, {0.50, 0.55}, {0.51, 0.54},
                                        {0.52, 0.53}, {0.53, 0.52}, {1.00, 0.00}};
// One member each in cells 9, 55 and 90, so no cell is crowded.
const std::vector<Point> kAloneInCells = {{0, 1}, {0.5, 0.5}, {1, 0}};

// Larger than any id given to the setup members, which are numbered from 0, so the offered
// candidate stands out in the expected lists.
constexpr int kCandidateId = 100;

// One row of the table: a setup, one further offer, and the ids that must remain, in archive
// order.
struct UpdateCase {
    const char* name;
    std::vector<Point> members;  // offered first, in order; all must be kept
    // Applies to the setup offers and to the final one alike, so a setup as long as this size
    // leaves the archive full.
    int archiveSize;
    Point offered;
    std::vector<int> expectedIds;
};

class UpdateArchive : public ::testing::TestWithParam<UpdateCase> {};

// Builds the archive through updateArchive itself, then makes the one offer under test and checks
// the ids, the silence of the message output and the consistency of bounds and grid.
TEST_P(UpdateArchive, KeepsTheNonDominatedMembersInArrivalOrder) {
    const UpdateCase& c = GetParam();
    // Declared before the archive that writes to its file, so it is destroyed after it.
    CapturedOutput out;
    ParetoArchive archive(out.file());
    for (std::size_t i = 0; i < c.members.size(); ++i) {
        archive.updateArchive(
            candidate(static_cast<int>(i), c.members[i].first, c.members[i].second), c.archiveSize);
    }
    // Expected ids refer to setup positions, so a setup member lost on the way would make the rest
    // of the case meaningless; the test stops here then.
    ASSERT_EQ(archive.size(), static_cast<int>(c.members.size())) << "setup keeps every member";

    archive.updateArchive(candidate(kCandidateId, c.offered.first, c.offered.second),
                          c.archiveSize);
    EXPECT_EQ(memberIds(archive), c.expectedIds);
    EXPECT_EQ(out.text(), "");
    expectConsistent(archive);
}

// The crowding rows pin down when a full archive trades a member for a candidate that neither
// dominates nor is dominated: the fullest cell must hold at least two more members than the
// candidate's cell. Counts of 3 against 1 or 3 against 0 replace, while 3 against 2, 3 against 3
// and 1 against 0 reject. The member given up is the first of the fullest cell, and between
// equally full cells the first one loses: with 3, 3 and 1 members, id 0 goes from cell 9. The
// candidate is then appended at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateArchive,
    ::testing::Values(
        UpdateCase{"FirstCandidateIsStored", {}, 1, {0.5, 0.5}, {100}},
        UpdateCase{"NothingIsStoredWithCapacityZero", {}, 0, {0.5, 0.5}, {}},
        UpdateCase{"EqualValuesAreStoredWhileThereIsRoom", {{1, 1}}, 5, {1, 1}, {0, 100}},
        UpdateCase{"EqualInOneObjectiveKeepsBoth", {{1, 2}}, 5, {1, 1}, {0, 100}},
        // (1, 5) dominates (2, 8), (3, 7) and (4, 6), at positions 0, 2 and 4.
        UpdateCase{"DominatedMembersAreRemovedAndTheGapsClosed",
                   {{2, 8}, {0, 9}, {3, 7}, {9, 0}, {4, 6}},
                   10,
                   {1, 5},
                   {1, 3, 100}},
        UpdateCase{"DominatingCandidateNeedsNoRoom",
                   {{2, 8}, {0, 9}, {3, 7}, {9, 0}, {4, 6}},
                   5,
                   {1, 5},
                   {1, 3, 100}},
        UpdateCase{"DominatedByTheLastMemberOnlyIsRejected",
                   {{0, 9}, {9, 0}, {4, 4}},
                   10,
                   {5, 5},
                   {0, 1, 2}},
        UpdateCase{"NegativeCapacityMeansNoLimit", kAloneInCells, -1, {0.25, 0.75}, {0, 1, 2, 100}},
        UpdateCase{"CapacityOneRejectsANonDominatedCandidate", {{0, 1}}, 1, {1, 0}, {0}},
        UpdateCase{"CapacityOneTakesADominatingCandidate", {{1, 1}}, 1, {0, 0}, {100}},
        UpdateCase{
            "FullArchiveWithEveryMemberAloneRejects", kAloneInCells, 3, {0.25, 0.75}, {0, 1, 2}},
        // Under the old bounds (2, -1) would scale outside the grid; the
        // bounds widened for it are restored when it is rejected.
        UpdateCase{"RejectionOutsideTheBoundsRestoresThem", kAloneInCells, 3, {2, -1}, {0, 1, 2}},
        UpdateCase{"CellOfOneAgainstThreeGivesUpTheFirstCrowdedMember",
                   kThreeThreeOne,
                   7,
                   {0.99, 0.01},
                   {1, 2, 3, 4, 5, 6, 100}},
        UpdateCase{"EmptyCellAgainstThreeGivesUpTheFirstCrowdedMember",
                   kThreeThreeOne,
                   7,
                   {0.3, 0.7},
                   {1, 2, 3, 4, 5, 6, 100}},
        UpdateCase{"CandidateInTheMostCrowdedCellIsRejected",
                   kThreeThreeOne,
                   7,
                   {0.005, 0.995},
                   {0, 1, 2, 3, 4, 5, 6}},
        UpdateCase{"OneMemberMoreThanTheCandidatesCellIsNotEnough",
                   kThreeTwoOne,
                   6,
                   {0.505, 0.545},
                   {0, 1, 2, 3, 4, 5}},
        UpdateCase{"MostCrowdedCellLosesItsFirstMemberEvenWhenLater",
                   kTwoFourOne,
                   7,
                   {0.99, 0.01},
                   {0, 1, 3, 4, 5, 6, 100}},
        UpdateCase{"CandidateOutsideTheBoundsIsJudgedInTheWidenedGrid",
                   kThreeThreeOne,
                   7,
                   {1.5, -0.5},
                   {1, 2, 3, 4, 5, 6, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills the archive to its capacity of 3 with one member per cell, records the cells, and requires
// every later offer to leave bounds and cells as they were.
TEST(UpdateArchive, RejectionChangesNeitherBoundsNorCells) {
    ParetoArchive archive;
    for (std::size_t i = 0; i < kAloneInCells.size(); ++i) {
        archive.updateArchive(
            candidate(static_cast<int>(i), kAloneInCells[i].first, kAloneInCells[i].second), 3);
    }
    std::vector<std::vector<int>> cellsBefore;
    for (int index = 0; index < ParetoArchive::kCellCount; ++index) {
        cellsBefore.push_back(cellIds(archive, index));
    }
    // Four ways to be turned away: the first two lie outside the bounds on opposite sides, (0.25,
    // 0.75) lies inside them but finds no crowded cell, and (0.6, 0.6) is dominated by (0.5, 0.5).
    // They run in sequence on one archive, so a bound left widened by one offer would also be seen
    // by the next.
    for (const Point offered : {Point{2, -1}, Point{-1, 2}, Point{0.25, 0.75}, Point{0.6, 0.6}}) {
        archive.updateArchive(candidate(kCandidateId, offered.first, offered.second), 3);
        EXPECT_EQ(archive.firstMin(), 0.0);
        EXPECT_EQ(archive.firstMax(), 1.0);
        EXPECT_EQ(archive.secondMin(), 0.0);
        EXPECT_EQ(archive.secondMax(), 1.0);
        for (int index = 0; index < ParetoArchive::kCellCount; ++index) {
            EXPECT_EQ(cellIds(archive, index), cellsBefore[index]) << "cell " << index;
        }
    }
}

// Random streams of offered candidates, each stream shaped to reach a
// different part of the update.
enum class Shape {
    Lattice,     // integer values 0..5: ties, equal values, shared cells
    Continuous,  // uniform in the unit square: mostly dominance
    Front,       // near the anti-diagonal: full archives and crowding
    Clusters,    // three tight groups on a front: very crowded cells
    Huge,        // beyond the +-1.0e9 seeds of the bounds
};

const char* shapeName(Shape shape) {
    switch (shape) {
        case Shape::Lattice:
            return "Lattice";
        case Shape::Continuous:
            return "Continuous";
        case Shape::Front:
            return "Front";
        case Shape::Clusters:
            return "Clusters";
        case Shape::Huge:
            return "Huge";
    }
    // Reached only for a value that is none of the enumerators, since each case returns.
    return "";
}

// A repeatable source of offers: the same shape and seed give the same points. The doubles are
// made directly from engine output, whose sequence the standard fixes, rather than through the
// standard distributions, whose results may differ between library implementations.
class OfferStream {
  public:
    OfferStream(Shape shape, std::uint64_t seed) : shape_(shape), engine_(seed) {}

    Point next() {
        switch (shape_) {
            case Shape::Lattice:
                // Elements of a braced list are evaluated left to right, so the first objective
                // takes the first draw.
                return {static_cast<double>(engine_() % 6), static_cast<double>(engine_() % 6)};
            case Shape::Continuous:
                return {unit(), unit()};
            case Shape::Front: {
                const double t = unit();
                // The noise lifts the second value by less than 0.05: t = 0.3 gives a second value
                // from 0.7 up to 0.75. Points far apart in t therefore do not dominate each other,
                // while close ones can.
                return {t, 1.0 - t + 0.05 * unit()};
            }
            case Shape::Clusters: {
                // Group centres are 0, 0.4 and 0.8, and each group is only 0.01 wide in the first
                // objective.
                const double centre = 0.4 * static_cast<double>(engine_() % 3);
                const double t = centre + 0.01 * unit();
                return {t, 1.0 - t + 0.001 * unit()};
            }
            case Shape::Huge: {
                const double t = unit();
                // The first value runs from -2e10 up to 2e10 and the second runs against it, with
                // up to 1e9 of noise. For t = 0.9 the first is 1.6e10 and the second is near
                // -1.6e10, both past the seeds.
                return {(t - 0.5) * 4e10, (0.5 - t) * 4e10 + 1e9 * unit()};
            }
        }
        return {};
    }

  private:
    // Keeps the top 53 bits and scales them by 2^-53. A double holds each such value exactly, so
    // the result lies in [0, 1) and is never rounded up to 1.
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    Shape shape_;
    std::mt19937_64 engine_;
};

class UpdateArchiveProperties : public ::testing::TestWithParam<std::tuple<Shape, int>> {};

// Feeds one stream to three archives: the one under test, the plain reference, and one that is
// also given keys and labels. Members, bounds and cells must agree after each offer, so a failure
// names the first offer at which they part.
TEST_P(UpdateArchiveProperties, MatchesThePlainUpdateAfterEveryOffer) {
    const auto [shape, archiveSize] = GetParam();
    CapturedOutput out;
    CapturedOutput referenceOut;
    ParetoArchive archive(out.file());
    ReferenceArchive reference(referenceOut.file());
    // Each capacity gets a seed of its own. For -1 the unsigned sum wraps around to 999, which is
    // well defined.
    OfferStream stream(shape, 1000 + static_cast<std::uint64_t>(archiveSize));
    // Offered with keys, the same stream keeps each key beside its member.
    CapturedOutput keyedOut;
    ParetoArchive keyed(keyedOut.file());
    // The multiplier is odd, so multiplication modulo 2^64 maps distinct ids to distinct keys, and
    // a key left beside the wrong member cannot match by chance.
    auto keyOf = [](int id) { return static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull; };

    int crowdingReplacements = 0;
    int crowdingRejections = 0;
    int labelsSeen = 0;
    // Without a limit the archive grows with every tie, and the quadratic
    // dominance check with it: a shorter stream suffices there.
    const int offers = archiveSize < 0 ? 300 : 1000;
    for (int id = 0; id < offers; ++id) {
        const Point p = stream.next();
        const Individual offered = candidate(id, p.first, p.second);

        // Notes, before the update changes anything, whether this offer will be decided by
        // crowding: the archive is non-empty and full, and no dominance holds in either direction.
        // The unsigned comparison turns -1 into 4294967295, so an unlimited archive never counts
        // as full here.
        bool neutral = archive.size() > 0 && static_cast<std::uint32_t>(archive.size()) >=
                                                 static_cast<std::uint32_t>(archiveSize);
        for (const Individual& m : archive.members()) {
            neutral = neutral && !m.dominates(offered) && !offered.dominates(m);
        }

        archive.updateArchive(offered, archiveSize);
        reference.updateArchive(offered, archiveSize);
        keyed.updateArchive(offered, archiveSize, keyOf(id));
        // Passing keys must not alter which members are kept or their order.
        ASSERT_EQ(memberIds(keyed), memberIds(archive)) << "offer " << id;
        for (int i = 0; i < keyed.size(); ++i) {
            const int memberId = idOf(keyed.members()[i]);
            ASSERT_EQ(keyed.memberKey(i), keyOf(memberId)) << "offer " << id;
            // Kept labels (here the member's id) follow their member; a new
            // member has none.
            const std::vector<int>* labels = keyed.memberLabels(i);
            if (memberId == id) {
                ASSERT_EQ(labels, nullptr) << "offer " << id;
            } else if (labels != nullptr) {
                ASSERT_EQ(*labels, std::vector<int>{memberId}) << "offer " << id;
                ++labelsSeen;
            }
        }
        // Labels one member on every third offer, at a slot that moves with the id: offer 6 with
        // four members labels slot 2. This leaves labelled and unlabelled members side by side. It
        // comes after the checks, so a new member is still seen without labels. The size test also
        // avoids a remainder by zero at capacity 0.
        if (keyed.size() > 0 && id % 3 == 0) {
            const int i = id % keyed.size();
            keyed.keepMemberLabels(i, {idOf(keyed.members()[i])});
        }

        if (neutral) {
            // An accepted candidate is appended last, so the last member's id tells whether it was
            // stored.
            const bool stored = idOf(archive.members().back()) == id;
            (stored ? crowdingReplacements : crowdingRejections) += 1;
        }

        // Read as unsigned, so that a capacity of -1 becomes the largest value and the check holds
        // without a limit.
        ASSERT_LE(static_cast<std::uint32_t>(archive.size()),
                  static_cast<std::uint32_t>(archiveSize));
        // Sizes are compared first, because the loop below indexes both archives by the same
        // position.
        ASSERT_EQ(archive.size(), static_cast<int>(reference.archive.size())) << "offer " << id;
        for (int i = 0; i < archive.size(); ++i) {
            ASSERT_EQ(idOf(archive.members()[i]), idOf(reference.archive[i])) << "offer " << id;
        }
        ASSERT_EQ(archive.firstMin(), reference.firstMin) << "offer " << id;
        ASSERT_EQ(archive.firstMax(), reference.firstMax) << "offer " << id;
        ASSERT_EQ(archive.secondMin(), reference.secondMin) << "offer " << id;
        ASSERT_EQ(archive.secondMax(), reference.secondMax) << "offer " << id;
        // The reference's cells hold individuals while the archive's hold positions, so the two
        // are compared as ids, including their order within a cell.
        for (int index = 0; index < ParetoArchive::kCellCount; ++index) {
            std::vector<int> expected;
            for (const Individual& m : reference.cells[index]) {
                expected.push_back(idOf(m));
            }
            ASSERT_EQ(cellIds(archive, index), expected) << "offer " << id << ", cell " << index;
        }
        // A failed ASSERT inside the helper returns from the helper alone; this wrapper makes the
        // failure end the test as well, instead of repeating it for the remaining offers.
        ASSERT_NO_FATAL_FAILURE(expectConsistent(archive)) << "offer " << id;
    }
    EXPECT_EQ(out.text(), referenceOut.text());
    EXPECT_EQ(out.text(), "") << "finite values never leave the grid";
    // With capacity 0 nothing is ever stored, so no labels can be seen. Elsewhere this shows that
    // the label comparison above really ran.
    if (archiveSize != 0) {
        EXPECT_GT(labelsSeen, 0);
    }
    // Dropping labels must clear them for every member, whichever slots had been labelled.
    keyed.dropMemberLabels();
    for (int i = 0; i < keyed.size(); ++i) {
        EXPECT_EQ(keyed.memberLabels(i), nullptr);
    }

    // The crowded shapes must reach both outcomes of a full archive, or this
    // test would not be exercising the crowding rule.
    if (shape != Shape::Lattice && shape != Shape::Continuous && archiveSize >= 20) {
        // Among the capacities listed below, 20 and 50 meet the condition; -1 does not.
        EXPECT_GT(crowdingReplacements, 0);
        EXPECT_GT(crowdingRejections, 0);
    }
}

// Five shapes with seven capacities give 35 tests.
INSTANTIATE_TEST_SUITE_P(Streams, UpdateArchiveProperties,
                         ::testing::Combine(::testing::Values(Shape::Lattice, Shape::Continuous,
                                                              Shape::Front, Shape::Clusters,
                                                              Shape::Huge),
                                            ::testing::Values(0, 1, 2, 5, 20, 50, -1)),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so -1 is spelled out;
                             // other names read like Front_Capacity20.
                             const int size = std::get<1>(info.param);
                             return std::string(shapeName(std::get<0>(info.param))) + "_Capacity" +
                                    (size < 0 ? "Unlimited" : std::to_string(size));
                         });

// Members move within the archive but are never copied: each survivor keeps
// its gene storage across every offer, whichever step accepted it.
TEST(UpdateArchive, SurvivingMembersKeepTheirGeneStorage) {
    ParetoArchive archive;
    OfferStream stream(Shape::Front, 7);
    // Where each member's genes lay after the previous offer, by id. The pointers are compared but
    // never dereferenced.
    std::map<int, const int*> storage;
    int accepted = 0;
    for (int id = 0; id < 300; ++id) {
        const Point p = stream.next();
        Individual offered = candidate(id, p.first, p.second);
        // Gene 0 stays the id that idOf reads; 999 more bring the total to 1000.
        for (int g = 1; g < 1000; ++g) {
            offered.appendGene(g);
        }
        archive.updateArchive(offered, 10);
        std::map<int, const int*> now;
        for (const Individual& m : archive.members()) {
            now[idOf(m)] = m.genes().data();
            if (idOf(m) != id) {
                // The lookup throws for an id that was not a member after the previous offer, so a
                // dropped member that reappeared would fail the test too.
                ASSERT_EQ(storage.at(idOf(m)), m.genes().data()) << "member " << idOf(m);
            } else {
                ++accepted;
                // The offered individual is still alive here, so equal addresses would mean shared
                // storage rather than memory used again.
                ASSERT_NE(m.genes().data(), offered.genes().data()) << "the archive keeps a copy";
                ASSERT_EQ(m.genes(), offered.genes());
            }
        }
        // Replaces the whole map, so ids that have left the archive are forgotten.
        storage = std::move(now);
    }
    // More acceptances than the capacity of 10 mean that some stored members were removed, so
    // survivors were checked across removals and not only while the archive filled up.
    EXPECT_GT(accepted, 10);
}

}  // namespace
}  // namespace commpare
