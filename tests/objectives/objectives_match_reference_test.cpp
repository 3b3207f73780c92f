// The fast objectives against the literal reference computation, bit for bit,
// over random networks and genomes.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "objective_test_support.h"
#include "objectives/objectives.h"
#include "random_cases.h"
#include "reference_objectives.h"
#include "support/reference_decode.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;
using testing_support::individualWithGenes;
using testing_support::RandomCase;
using testing_support::sameBits;

constexpr ObjectiveId kObjectiveIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17};

const std::vector<RandomCase>& cases() {
    static const std::vector<RandomCase> all = testing_support::randomCases(400, 20240611);
    return all;
}

std::string bitsOf(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

class ObjectiveMatchesReference : public testing::TestWithParam<ObjectiveId> {};

TEST_P(ObjectiveMatchesReference, OnEveryRandomCaseWithOneReusedEvaluator) {
    const ObjectiveId id = GetParam();
    CapturedOutput messages;
    ObjectiveEvaluator evaluator(messages.file());
    DecodedPartition fromLabels;
    std::size_t printed = 0;
    for (const RandomCase& c : cases()) {
        const reference::Outcome expected = reference::evaluate(id, c.genes, c.network);
        const Individual individual = individualWithGenes(c.genes);
        const double value = evaluator.evaluate(id, individual, c.network);

        EXPECT_TRUE(sameBits(value, expected.value))
            << c.description << ": " << bitsOf(value) << " vs " << bitsOf(expected.value);
        const std::string all = messages.text();
        EXPECT_EQ(all.substr(printed), expected.messages) << c.description;
        printed = all.size();

        // The same partition given as labels lists its members in ascending
        // order rather than in decoding order. Every score sums per community
        // in community order, which both share, so the bits agree; only the
        // out-degree fractions of ids 5 and 10 add per-member terms in member
        // order, and agree up to rounding.
        fromLabels.assignLabels(decodeGenes(c.genes).labels);
        const double fromLabelsValue = evaluator.evaluate(id, fromLabels, c.network);
        if (std::isnan(expected.value)) {
            EXPECT_TRUE(std::isnan(fromLabelsValue)) << c.description << " from labels";
        } else if (id == 5 || id == 10) {
            EXPECT_NEAR(fromLabelsValue, expected.value, 1e-12 * (1.0 + std::fabs(expected.value)))
                << c.description << " from labels";
        } else {
            EXPECT_TRUE(sameBits(fromLabelsValue, expected.value))
                << c.description << " from labels: " << bitsOf(fromLabelsValue) << " vs "
                << bitsOf(expected.value);
        }
        printed = messages.text().size();
    }
}

INSTANTIATE_TEST_SUITE_P(AllIds, ObjectiveMatchesReference, testing::ValuesIn(kObjectiveIds),
                         [](const testing::TestParamInfo<ObjectiveId>& info) {
                             return "Id" + std::to_string(info.param);
                         });

// Pairs of ids, unknown ones among them, scored by one shared decoding: each
// stored value and the messages in order are those of the two calls
// made one after the other.
TEST(EvaluateObjectives, StoresWhatTwoSeparateCallsGive) {
    const ObjectiveId ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 0, 12, 15, 18, -4};
    const int idCount = static_cast<int>(std::size(ids));
    CapturedOutput messages;
    ObjectiveEvaluator evaluator(messages.file());
    std::size_t printed = 0;
    int pairIndex = 0;
    for (const RandomCase& c : cases()) {
        const ObjectiveId first = ids[pairIndex % idCount];
        const ObjectiveId second = ids[(pairIndex * 7 + 3) % idCount];
        ++pairIndex;
        const reference::Outcome one = reference::evaluate(first, c.genes, c.network);
        const reference::Outcome two = reference::evaluate(second, c.genes, c.network);
        Individual individual = individualWithGenes(c.genes);
        evaluator.evaluateObjectives(first, second, individual, c.network);

        const std::string where =
            c.description + ", ids " + std::to_string(first) + " and " + std::to_string(second);
        EXPECT_TRUE(sameBits(individual.firstObjectiveValue(), one.value)) << where;
        EXPECT_TRUE(sameBits(individual.secondObjectiveValue(), two.value)) << where;
        const std::string all = messages.text();
        EXPECT_EQ(all.substr(printed), one.messages + two.messages) << where;
        printed = all.size();
    }
}

// The standalone functions, each wired to its own objective.
TEST(StandaloneObjectives, EachMatchesTheReferenceOfItsId) {
    struct Row {
        ObjectiveId id;
        ObjectiveFunction function;
    };
    const Row rows[] = {
        {1, conductance},
        {2, edgeExpansion},
        {3, cutRatio},
        {4, normalizedCut},
        {5, averageOdf},
        {6, maxOdf},
        {7, flakeOdf},
        {8, modularityComplement},
        {9, descriptionLength},
        {10, communityScoreComplement},
        {11, internalDensity},
        {16, interEdgeFraction},
        {17, degreeShareSquares},
    };
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < cases().size(); i += 3) {  // simple graphs: no messages
            const RandomCase& c = cases()[i];
            const reference::Outcome expected = reference::evaluate(row.id, c.genes, c.network);
            const Individual individual = individualWithGenes(c.genes);
            EXPECT_TRUE(sameBits(row.function(individual, c.network), expected.value))
                << "id " << row.id << ", " << c.description;
        }
    }
}

// The reference's decoding, worked out from the connected groups, is
// independent of Individual::decode; both must give the same communities,
// member order and labels.
TEST(ReferenceDecoding, AgreesWithTheCandidatesDecoding) {
    for (const RandomCase& c : cases()) {
        std::vector<int> labels;
        const auto expected = testing_support::referenceDecode(c.genes, labels);
        Individual individual = individualWithGenes(c.genes);
        const Partition partition = individual.decode();
        std::vector<std::vector<int>> got;
        for (const Community& community : partition) {
            got.push_back(community.members);
        }
        EXPECT_EQ(got, expected) << c.description;
        EXPECT_EQ(decodeGenes(c.genes).labels, labels) << c.description;
    }
}

}  // namespace
}  // namespace commpare
