// Dispatch of objective ids: which value is stored where, which messages are
// printed, and what an id outside the table does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objective_test_support.h"
#include "objectives/objective_table.h"
#include "objectives/objectives.h"
#include "random_cases.h"
#include "reference_objectives.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;
using testing_support::individualWithGenes;
using testing_support::networkFromLists;
using testing_support::sameBits;
using testing_support::undirectedNetwork;

// The text ends in a line feed, unlike the "error" and "Out of Memory" messages, which run
// straight into whatever is printed next.
constexpr const char* kUnknown = "Error Evaluate Function!\n";

// Two triangles 0-1-2 and 3-4-5 joined by the edge 2-3, as one community per
// triangle.
struct Fixture {
    // Seven edges give a degree sum of 14. Each triangle has degree sum 2 + 2 + 3 = 7 and one edge
    // leaving it, which is where the expected fractions over 7 and 14 come from.
    Network triangles =
        undirectedNetwork(6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}});
    // A gene names another node of the same community. Here 0 -> 1 -> 2 -> 0 and 3 -> 4 -> 5 -> 3
    // close two separate cycles, so decoding finds two groups.
    std::vector<int> triangleGenes = {1, 2, 0, 4, 5, 3};
    // One edge listed four times, as one community: id 9 prints "error".
    Network doubled = networkFromLists({{1, 1}, {0, 0}});
    std::vector<int> doubledGenes = {1, 0};
};

// Runs id pairs in both orders and with unknown ids in either place, so a swapped result or
// message shows up. For the two triangles, 6 of 7 edges are inside and each holds half the degree
// sum: modularity is 6/7 - 2 * (1/2)^2 = 5/14, hence 9/14 for id 8. Conductance adds one equal
// term of 1.01 / 7.001 per triangle.
TEST(EvaluateObjectives, StoresFirstAndSecondValueAndPrintsEachIdsMessages) {
    const Fixture f;
    const struct {
        ObjectiveId first;
        ObjectiveId second;
        bool doubled;
        double firstValue;
        double secondValue;
        std::string messages;
    } cases[] = {
        {1, 8, false, 2 * 1.01 / 7.001, 9.0 / 14.0, ""},
        {8, 1, false, 9.0 / 14.0, 2 * 1.01 / 7.001, ""},
        {9, 9, true, 2.0, 2.0, "errorerror"},
        {12, 8, false, 0.0, 9.0 / 14.0, kUnknown},
        {8, 0, false, 9.0 / 14.0, 0.0, kUnknown},
        {13, 18, false, 0.0, 0.0, std::string(kUnknown) + kUnknown},
        {-1, -1, false, 0.0, 0.0, std::string(kUnknown) + kUnknown},
        {12, 9, true, 0.0, 2.0, std::string(kUnknown) + "error"},
        {9, 15, true, 2.0, 0.0, std::string("error") + kUnknown},
    };
    for (const auto& c : cases) {
        const std::string where =
            "ids " + std::to_string(c.first) + " and " + std::to_string(c.second);
        // A new file and evaluator per row mean that the text read back belongs to this row alone.
        CapturedOutput messages;
        ObjectiveEvaluator evaluator(messages.file());
        Individual individual = individualWithGenes(c.doubled ? f.doubledGenes : f.triangleGenes);
        evaluator.evaluateObjectives(c.first, c.second, individual,
                                     c.doubled ? f.doubled : f.triangles);
        EXPECT_NEAR(individual.firstObjectiveValue(), c.firstValue, 1e-12) << where;
        EXPECT_NEAR(individual.secondObjectiveValue(), c.secondValue, 1e-12) << where;
        EXPECT_EQ(messages.text(), c.messages) << where;

        // Captured: the same text lands in the string, none in the stream.
        std::string captured = "before:";
        // The string starts with "before:" so that the check below can tell appending from
        // overwriting.
        evaluator.captureMessages(&captured);
        evaluator.evaluateObjectives(c.first, c.second, individual,
                                     c.doubled ? f.doubled : f.triangles);
        // The pointer is withdrawn while the string still exists: captured is declared after
        // evaluator, so it is destroyed first at the end of the loop body.
        evaluator.captureMessages(nullptr);
        EXPECT_EQ(captured, "before:" + c.messages) << where;
        // The file still holds the messages of the first evaluation only; a second copy would mean
        // that captured text had leaked into the stream.
        EXPECT_EQ(messages.text(), c.messages) << where;
    }
}

// Q = 1 - (1 - I) - S: ids 16 and 17 split modularity, whichever place each
// takes, and scoring writes nothing into the candidate but its two values.
TEST(EvaluateObjectives, InterEdgeFractionAndDegreeShareSquaresMakeUpModularity) {
    const Fixture f;
    ObjectiveEvaluator evaluator;
    Individual individual = individualWithGenes(f.triangleGenes);
    evaluator.evaluateObjectives(16, 17, individual, f.triangles);
    // The first value is the share of edges between communities, 1/7, and the second the sum of
    // squared degree shares, 1/4 + 1/4 = 1/2, so q = 1 - 1/7 - 1/2 = 5/14.
    const double q = 1.0 - individual.firstObjectiveValue() - individual.secondObjectiveValue();
    EXPECT_NEAR(q, 1.0 - evaluator.evaluate(8, individual, f.triangles), 1e-12);
    EXPECT_NEAR(q, 5.0 / 14.0, 1e-12);
    EXPECT_EQ(individual.genes(), f.triangleGenes);

    Individual swapped = individualWithGenes(f.triangleGenes);
    evaluator.evaluateObjectives(17, 16, swapped, f.triangles);
    // Bit equality instead of a tolerance: the place an id takes must not alter its computation at
    // all.
    EXPECT_TRUE(sameBits(swapped.firstObjectiveValue(), individual.secondObjectiveValue()));
    EXPECT_TRUE(sameBits(swapped.secondObjectiveValue(), individual.firstObjectiveValue()));
}

// Ids outside the table score 0 with their message, once per id.
TEST(EvaluateObjectives, UnknownIdsScoreZeroWithTheirMessage) {
    const Fixture f;
    CapturedOutput messages;
    ObjectiveEvaluator evaluator(messages.file());
    Individual individual = individualWithGenes(f.triangleGenes);
    // Preset to nonzero values so that the zeros below must have been written by the evaluation
    // and cannot be left over from construction.
    individual.setFirstObjectiveValue(3.0);
    individual.setSecondObjectiveValue(4.0);
    evaluator.evaluateObjectives(12, 14, individual, f.triangles);
    EXPECT_EQ(individual.firstObjectiveValue(), 0.0);
    EXPECT_EQ(individual.secondObjectiveValue(), 0.0);
    EXPECT_EQ(messages.text(), "Error Evaluate Function!\nError Evaluate Function!\n");
}

TEST(ObjectiveTable, NamesTheThirteenIdsAndNoOthers) {
    const struct {
        ObjectiveId id;
        std::string_view name;
    } known[] = {
        {1, "conductance"},
        {2, "edgeExpansion"},
        {3, "cutRatio"},
        {4, "normalizedCut"},
        {5, "averageOdf"},
        {6, "maxOdf"},
        {7, "flakeOdf"},
        {8, "modularityComplement"},
        {9, "descriptionLength"},
        {10, "communityScoreComplement"},
        {11, "internalDensity"},
        {16, "interEdgeFraction"},
        {17, "degreeShareSquares"},
    };
    for (const auto& k : known) {
        EXPECT_TRUE(isKnownObjective(k.id)) << k.id;
        EXPECT_EQ(objectiveName(k.id), k.name) << k.id;
    }
    const Fixture f;
    // Covers the whole gap from 12 to 15, the neighbours just outside both ends (0 and 18), a
    // distant id and a negative one. When an id is added to the table, it has to move from this
    // list to the one above.
    for (ObjectiveId id : {0, 12, 13, 14, 15, 18, 100, -1}) {
        EXPECT_FALSE(isKnownObjective(id)) << id;
        EXPECT_EQ(objectiveName(id), "") << id;
        CapturedOutput messages;
        ObjectiveEvaluator evaluator(messages.file());
        Individual individual = individualWithGenes(f.triangleGenes);
        EXPECT_EQ(evaluator.evaluate(id, individual, f.triangles), 0.0) << id;
        EXPECT_EQ(messages.text(), kUnknown) << id;
    }
}

// A table of ln(x!) that cannot grow: id 9 prints "Out of Memory" before
// anything else, in every call, and sums term by term to the same bits.
TEST(DescriptionLength, OutOfMemoryIsReportedAndChangesNoValue) {
    const Fixture f;
    CapturedOutput messages;
    // The second argument limits the table of ln(x!), here to a size too small for even the four
    // entries of the doubled edge.
    ObjectiveEvaluator starved(messages.file(), 1);
    Individual individual = individualWithGenes(f.doubledGenes);
    starved.evaluateObjectives(9, 9, individual, f.doubled);
    EXPECT_EQ(messages.text(), "Out of MemoryerrorOut of Memoryerror");
    // The same 2.0 that the evaluator without this limit gives for the doubled edge in the first
    // test.
    EXPECT_EQ(individual.firstObjectiveValue(), 2.0);

    for (const auto& c : testing_support::randomCases(60, 7)) {
        CapturedOutput caseMessages;
        // With limit 4 the notice may or may not appear, depending on the case, so the check below
        // has to accept both. A new evaluator per case keeps the growth of one table from
        // affecting the next.
        ObjectiveEvaluator small(caseMessages.file(), 4);
        Individual candidate = individualWithGenes(c.genes);
        const reference::Outcome expected = reference::evaluate(9, c.genes, c.network);
        EXPECT_TRUE(sameBits(small.evaluate(9, candidate, c.network), expected.value))
            << c.description;
        std::string printed = caseMessages.text();
        const std::string outOfMemory = "Out of Memory";
        // Only one copy at the very front is removed. A notice printed twice or after other text
        // stays in the string and is compared with the reference's messages.
        if (printed.starts_with(outOfMemory)) {
            printed.erase(0, outOfMemory.size());
        }
        EXPECT_EQ(printed, expected.messages) << c.description;
    }
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

// The id list that messages and the usage text print comes from the table.
TEST(ObjectiveTable, ListsItsIdsAsRanges) {
    // A long run is written as a range, but the pair 16 and 17 is listed singly. The flag selects
    // the compact form, which uses a dash and commas throughout.
    EXPECT_EQ(objectiveIdList(), "1 to 11, 16 and 17");
    EXPECT_EQ(objectiveIdList(true), "1-11, 16, 17");
    int speaking = 0;
    for (const ObjectiveEntry& entry : objectiveEntries()) {
        EXPECT_TRUE(isKnownObjective(entry.id)) << entry.id;
        speaking += entry.speaksOnRepeats ? 1 : 0;
    }
    EXPECT_EQ(speaking, 1) << "only description length prints messages of its own";
    // Together with the count of 1 above, this pins the flag to id 9 and to no other entry.
    EXPECT_TRUE(findObjective(9)->speaksOnRepeats);
}

}  // namespace
}  // namespace commpare
