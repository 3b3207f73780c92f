/*
 * Runs small archives through computeFinalFigures and hand-made members through markFront, and
 * checks the resulting figures, selections and front marks. Most archive tests go through
 * figuresOf, which keeps a copy of its input, calls computeFinalFigures on one fixed network of
 * six nodes, and hands back the result, the emptied archive and the console text together.
 * Selection codes 0, 1 and 2 stand here for no selection, highest modularity and greatest distance
 * from the reference points. The front tests fill in memberships and raw values alone and compare
 * the marks with a slow, literal version of the rule.
 */
#include "search/final_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "measures/nmi.h"
#include "objectives/objectives.h"
#include "search/parallel_evaluation.h"
#include "support/captured_output.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;

//   0       3
//   | \   / |
//   1--2-3--4   two triangles 0-1-2 and 3-4-5 joined by 2-3
const Network& twoTriangles() {
    // The first list holds offsets into the second: node 2 owns entries 4 to 6, which are 0, 1 and
    // 3. Each of the seven links is listed from both ends, hence 14 entries. The network is built
    // once and shared, so callers may keep the reference.
    static const Network network({0, 2, 4, 7, 10, 12, 14},
                                 {1, 2, 0, 2, 0, 1, 3, 2, 4, 5, 3, 5, 3, 4});
    return network;
}

// Gene i names the node that node i is linked to, so the list needs one entry per node of the
// network. The objective values are free inputs and need not match what the genes would really
// score.
Individual withGenes(std::vector<int> genes, double first = 0.0, double second = 0.0) {
    Individual x;
    for (int g : genes) {
        x.appendGene(g);
    }
    x.setFirstObjectiveValue(first);
    x.setSecondObjectiveValue(second);
    return x;
}

// Here the links form one chain 0-1-2-3-4-5, so all six nodes decode to a single community. In
// kPlanted node 3 points to 4 instead of 2, which leaves the bridge 2-3 unused and gives the two
// triangles.
const std::vector<int> kOneCommunity{1, 0, 1, 2, 3, 4};
const std::vector<int> kPlanted{1, 0, 1, 4, 3, 4};

struct Figures {
    RunResult result;
    std::vector<Individual> archive;   // as the final figures leave it
    std::vector<Individual> original;  // as it came in
    std::string console;
};

// The integer codes pass through selectionTypeOf and measureTypeOf, so a test can also hand in a
// value outside the usual range. With the defaults there are no reference points, no true
// partition and no helper threads.
Figures figuresOf(std::vector<Individual> archive, int selectionType, int measureType,
                  const std::vector<ReferencePoint>& references = {}, const Partition& truth = {},
                  ParallelEvaluator* threads = nullptr) {
    Figures f;
    SearchSettings settings;
    settings.selection = selectionTypeOf(selectionType);
    settings.measure = measureTypeOf(measureType);
    // This copy must come before the move below. The final figures take the genes out of the
    // archive, and tests need the untouched input to recompute what they expect.
    f.original = archive;
    f.archive = std::move(archive);
    std::vector<std::pair<double, double>> raw;
    for (const Individual& x : f.archive) {
        // Raw values are ten times the archive's own, so a test can tell from the numbers which of
        // the two pairs a figure was taken from.
        raw.emplace_back(x.firstObjectiveValue() * 10, x.secondObjectiveValue() * 10);
    }
    CapturedOutput console;
    computeFinalFigures(f.result, f.archive, raw, twoTriangles(), references, truth, settings,
                        console.file(), threads);
    f.console = console.text();
    return f;
}

// Members measured on several threads give the same figures, and their
// messages in the same order, as members measured one after the other.
TEST(FinalFigures, ThreadsGiveTheSameFiguresAndMessages) {
    std::vector<Individual> archive;
    for (int i = 0; i < 12; ++i) {
        // Members 0, 3, 6 and 9 are the single community and the other eight the triangles, so
        // many members tie in modularity and the order of ties is put to the test as well.
        archive.push_back(i % 3 == 0 ? withGenes(kOneCommunity, 0.1 * i, 1 - 0.1 * i)
                                     : withGenes(kPlanted, 0.05 * i, 0.5));
    }
    ParallelEvaluator threads(3, 8, 9, twoTriangles());
    for (const int selection : {0, 1, 2}) {
        const Figures one = figuresOf(archive, selection, 4, {ReferencePoint{0, 0, 0.2, 0.3, 0}});
        const Figures many =
            figuresOf(archive, selection, 4, {ReferencePoint{0, 0, 0.2, 0.3, 0}}, {}, &threads);
        ASSERT_EQ(one.result.front.size(), many.result.front.size());
        for (std::size_t i = 0; i < one.result.front.size(); ++i) {
            const FrontMember& a = one.result.front[i];
            const FrontMember& b = many.result.front[i];
            // Figures are compared exactly, without a tolerance: a thread has to do the same
            // arithmetic on a member as the single-threaded path does.
            EXPECT_EQ(a.q, b.q) << i;
            EXPECT_EQ(a.nmi, b.nmi) << i;
            EXPECT_EQ(a.membership, b.membership) << i;
            EXPECT_EQ(a.genes, b.genes) << i;
            EXPECT_EQ(a.communityCount, b.communityCount) << i;
            EXPECT_EQ(a.dominated, b.dominated) << i;
        }
        EXPECT_EQ(one.result.selected, many.result.selected) << selection;
        EXPECT_EQ(one.console, many.console) << selection;
    }
}

TEST(FinalFigures, EveryMemberGetsItsModularityMembershipAndMeasure) {
    const Figures f =
        figuresOf({withGenes(kPlanted, 0.5, 0.25), withGenes(kOneCommunity, 0, 1)}, 0, 4);
    ASSERT_EQ(f.result.front.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The expected figures are recomputed from the saved input, because the genes in f.archive
        // have been moved into the result by now.
        Individual fresh = f.original[i];
        const FrontMember& m = f.result.front[i];
        EXPECT_EQ(m.q, 1.0 - modularityComplement(fresh, twoTriangles())) << i;
        EXPECT_EQ(m.nmi, nmiFourQuarters(fresh, twoTriangles())) << i;
        EXPECT_EQ(m.membership, decodeGenes(fresh.genes()).labels) << i;
        EXPECT_EQ(m.genes, f.original[i].genes()) << i;
        EXPECT_TRUE(f.archive[i].genes().empty()) << "genes move into the result, not copied";
        EXPECT_EQ(m.raw.first, 10 * m.rescaled.first) << i;
    }
    // Six of the seven links lie inside a triangle, and each triangle holds 7 of the 14 link ends,
    // so Q = 6/7 - (1/4 + 1/4) = 5/14.
    EXPECT_NEAR(f.result.front[0].q, 5.0 / 14.0, 1e-12);
    EXPECT_EQ(f.result.front[0].communityCount, 2);
    EXPECT_EQ(f.result.front[1].membership, (std::vector<int>(6, 0)));
    EXPECT_TRUE(f.result.selected.empty());
    EXPECT_FALSE(f.result.reported);
}

TEST(FinalFigures, MeasureTypesWithoutNmiLeaveItOut) {
    for (int measure : {1, 5, -3}) {
        EXPECT_FALSE(figuresOf({withGenes(kPlanted)}, 0, measure).result.front[0].nmi) << measure;
    }
}

TEST(FinalFigures, MaxModularitySelectsTiesWithoutReporting) {
    const Figures f =
        figuresOf({withGenes(kPlanted), withGenes(kOneCommunity), withGenes(kPlanted)}, 1, 1);
    // Members 0 and 2 both have Q = 5/14 and member 1 has 0, so both holders of the maximum are
    // selected, in archive order.
    EXPECT_EQ(f.result.selected, (std::vector<int>{0, 2}));
    EXPECT_FALSE(f.result.reported);
    EXPECT_EQ(f.console, "");
}

TEST(FinalFigures, MaxDistanceReportsTheListedMemberOfHighestModularity) {
    // No reference points: every member lies 10000 away, so all are listed.
    const Partition truth{{{0, 1, 2}}, {{3, 4, 5}}};
    const Figures f = figuresOf(
        {withGenes(kOneCommunity), withGenes(kPlanted), withGenes(kPlanted)}, 2, 0, {}, truth);
    EXPECT_EQ(f.result.selected, (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(f.result.reported);
    const ReportedSolution& r = *f.result.reported;
    // All three members are listed at equal distance, so modularity decides: 0 for member 0 and
    // 5/14 for members 1 and 2.
    EXPECT_EQ(r.index, 1);  // the earlier of two equal Q
    EXPECT_EQ(r.CommNum, 2);
    EXPECT_EQ(r.NMI, 1.0);
    EXPECT_EQ(r.cnAve, 3.0);
    EXPECT_EQ(r.cnDiff, 0.0);
    EXPECT_EQ(f.result.front[1].distance, 10000.0);
}

TEST(FinalFigures, MaxDistanceMeasuresFromTheNearestReference) {
    const std::vector<ReferencePoint> origin{{0, 0, 0.0, 0.0, 0}};
    const Figures f = figuresOf({withGenes(kOneCommunity, 0.3, 0.4), withGenes(kPlanted, 0.0, 0.1)},
                                2, 1, origin);
    // Member 0 lies sqrt(0.09 + 0.16) = 0.5 from the origin and member 1 lies 0.1 from it. Member
    // 1 has the higher modularity but is not listed, so it cannot be reported. The raw values
    // would give 5 instead of 0.5, so the distance uses the archive's values.
    EXPECT_EQ(f.result.selected, (std::vector<int>{0}));
    EXPECT_EQ(f.result.reported->index, 0);
    EXPECT_DOUBLE_EQ(f.result.front[0].distance, 0.5);
    EXPECT_FALSE(f.result.reported->NMI);
}

TEST(FinalFigures, AnEmptyArchiveSelectsAndReportsNothing) {
    for (int selection : {0, 1, 2}) {
        const Figures f = figuresOf({}, selection, 0);
        EXPECT_TRUE(f.result.front.empty());
        EXPECT_TRUE(f.result.selected.empty());
        EXPECT_FALSE(f.result.reported);
    }
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

// Sets just the two inputs the front rule depends on, the membership and the raw values;
// everything else keeps its default.
FrontMember memberOf(std::vector<int> membership, double first, double second) {
    FrontMember member;
    member.membership = std::move(membership);
    member.raw = {first, second};
    return member;
}

// Checks the rule against its plain reading: a distinct partition is dominated
// when another distinct one is no worse in both values and better in one, or
// equal in both and earlier.
void expectPlainRule(const std::vector<FrontMember>& members) {
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::optional<int> twin;
        // Stopping at the first match makes every copy point to the earliest member of its
        // partition, not to the copy just before it.
        for (std::size_t j = 0; j < i && !twin; ++j) {
            if (members[j].membership == members[i].membership) {
                twin = static_cast<int>(j);
            }
        }
        EXPECT_EQ(members[i].duplicateOf, twin) << "member " << i;
        // A duplicate is judged in the place of its original, so both must end with the same
        // dominated mark.
        const std::size_t original = twin ? static_cast<std::size_t>(*twin) : i;
        const auto& mine = members[original].raw;
        bool dominated = false;
        for (std::size_t j = 0; j < members.size(); ++j) {
            const auto& other = members[j].raw;
            // Skipping the member's own partition keeps copies, which have equal values, from
            // dominating each other.
            if (members[j].membership == members[original].membership) {
                continue;
            }
            const bool noWorse = other.first <= mine.first && other.second <= mine.second;
            const bool better = other.first < mine.first || other.second < mine.second;
            // This matters only together with noWorse, where "not better" means equal in both
            // values. With a NaN noWorse is false, so such a pair never counts.
            bool earlierTwinOfValues = !better && j < original;
            for (std::size_t k = 0; k < j && earlierTwinOfValues; ++k) {
                // j must itself be the first of its partition to count as earlier.
                earlierTwinOfValues = members[k].membership != members[j].membership;
            }
            dominated = dominated || (noWorse && (better || earlierTwinOfValues));
        }
        EXPECT_EQ(members[i].dominated, dominated) << "member " << i;
    }
}

TEST(MarkFront, DuplicatesPointToTheEarliestAndTiesKeepOnlyTheEarlierPartition) {
    std::vector<FrontMember> members = {
        memberOf({0, 0, 1}, 0.5, 0.5),  // 0: tied with 2, earlier: stays
        memberOf({0, 1, 1}, 0.2, 0.9),  // 1: front
        memberOf({0, 1, 2}, 0.5, 0.5),  // 2: another partition with 0's values: dominated
        memberOf({0, 0, 1}, 0.5, 0.5),  // 3: duplicate of 0, on the front through it
        memberOf({0, 0, 0}, 0.5, 0.9),  // 4: weakly dominated by 0 (equal first value)
        memberOf({0, 1, 0}, 0.6, 0.6),  // 5: strictly dominated by 0
        memberOf({0, 1, 2}, 0.5, 0.5),  // 6: duplicate of 2, dominated as 2 is
        memberOf({1, 0, 0}, 0.9, 0.1),  // 7: front
    };
    markFront(members);
    const std::vector<bool> dominated = {false, false, true, false, true, true, true, false};
    // Member 7's {1, 0, 0} groups the nodes as member 1's {0, 1, 1} does, yet it is expected to be
    // no duplicate: memberships are compared label by label, without renumbering.
    const std::vector<std::optional<int>> duplicateOf = {
        std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 2, std::nullopt};
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].dominated, dominated[i]) << "member " << i;
        EXPECT_EQ(members[i].duplicateOf, duplicateOf[i]) << "member " << i;
    }
    expectPlainRule(members);
}

TEST(MarkFront, AgreesWithThePlainRuleOnManyTiedValues) {
    // Values on a coarse grid, so ties in one or both values are frequent;
    // partitions drawn from a few, so duplicates are too.
    std::vector<FrontMember> members;
    unsigned state = 12345;
    // A small generator with a fixed start, so that each run sees the same members. Unsigned
    // arithmetic wraps by definition, and the shift drops the low bits, which repeat quickly in
    // generators of this kind.
    auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int i = 0; i < 200; ++i) {
        const unsigned shape = next(12);
        // The remainders by 3 and 4 together identify each shape from 0 to 11, so there are 12
        // different memberships among 200 members. Shape 5, for example, gives {0, 1, 2, 1} with
        // the values 0 and 1/6.
        std::vector<int> membership = {0, static_cast<int>(shape % 2), static_cast<int>(shape % 3),
                                       static_cast<int>(shape % 4)};
        // Equal partitions get equal values, as their evaluation would.
        const double first = (shape * 7 % 5) / 4.0;
        const double second = (shape * 3 % 7) / 6.0;
        members.push_back(memberOf(membership, first, second));
    }
    markFront(members);
    expectPlainRule(members);
    int front = 0;
    for (const FrontMember& member : members) {
        front += !member.dominated && !member.duplicateOf;
    }
    EXPECT_GE(front, 1);
}

TEST(MarkFront, NotANumberNeitherDominatesNorIsDominated) {
    const double nan = std::nan("");
    // If the NaN values were passed over, member 0 would beat member 1 on the second value (0.0
    // against 0.5) and member 1 would beat member 2 on the first (0.5 against 0.7). Comparisons
    // with NaN are false, so all three stay.
    std::vector<FrontMember> members = {memberOf({0, 0}, nan, 0.0), memberOf({0, 1}, 0.5, 0.5),
                                        memberOf({1, 0}, 0.7, nan)};
    markFront(members);
    for (const FrontMember& member : members) {
        EXPECT_FALSE(member.dominated);
        EXPECT_FALSE(member.duplicateOf);
    }
}

TEST(FinalFigures, MarksTheFrontOnTheDecodedMemberships) {
    // Two genomes of the same two triangles and a worse partition: the second
    // genome is a duplicate, the worse partition is dominated.
    const Figures f = figuresOf({withGenes(kPlanted, 0.2, 0.3), withGenes(kOneCommunity, 0.4, 0.4),
                                 withGenes({1, 2, 0, 5, 3, 4}, 0.2, 0.3)},
                                0, 1);
    ASSERT_EQ(f.result.front.size(), 3u);
    EXPECT_FALSE(f.result.front[0].dominated);
    EXPECT_FALSE(f.result.front[0].duplicateOf);
    EXPECT_TRUE(f.result.front[1].dominated);
    // The genes {1, 2, 0, 5, 3, 4} run round each triangle as a cycle and differ from kPlanted,
    // but both decode to {0, 0, 0, 1, 1, 1}. Comparing genes would miss the duplicate.
    EXPECT_EQ(f.result.front[2].duplicateOf, 0);
    EXPECT_FALSE(f.result.front[2].dominated);
}

}  // namespace
}  // namespace commpare
