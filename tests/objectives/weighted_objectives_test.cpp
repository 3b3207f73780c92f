// Weighted objectives: against the weighted definitions bit for bit, and the
// two laws that tie them to the unweighted ones, for every id over random
// weighted networks and genomes. A whole-number weight w scores exactly as the
// entry listed w times; weights of 1 score exactly as no weights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "objective_test_support.h"
#include "objectives/objectives.h"
#include "random_cases.h"
#include "reference_objectives.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;
using testing_support::individualWithGenes;
using testing_support::RandomCase;
using testing_support::sameBits;

constexpr ObjectiveId kObjectiveIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17};

enum class WeightKind { Ones, Whole, SameBothWays, Real, RealBothWays };

// The case's network with a weight on every entry, drawn from `seed`: all 1,
// whole numbers 1 .. 4 (drawn per entry, or one per pair of nodes, so that
// each link weighs the same both ways), or reals in (0, 5) (drawn per entry,
// or one per pair of nodes).
Network withWeights(const Network& network, WeightKind kind, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<double> weights;
    for (std::size_t e = 0; e < network.neighbourList().size(); ++e) {
        switch (kind) {
            case WeightKind::Ones:
                weights.push_back(1.0);
                break;
            case WeightKind::Whole:
                weights.push_back(static_cast<double>(1 + engine() % 4));
                break;
            case WeightKind::SameBothWays:
            case WeightKind::RealBothWays: {
                const auto v = static_cast<std::uint32_t>(
                    std::upper_bound(network.offsets().begin(), network.offsets().end(),
                                     static_cast<int>(e)) -
                    network.offsets().begin() - 1);
                const auto w = static_cast<std::uint32_t>(network.neighbourList()[e]);
                const std::uint32_t pair = std::min(v, w) * 7 + std::max(v, w) * 13 + seed;
                weights.push_back(kind == WeightKind::SameBothWays
                                      ? static_cast<double>(1 + pair % 4)
                                      : 0.001 + 5.0 * std::ldexp(pair % 65521 + 1, -16));
                break;
            }
            case WeightKind::Real:
                weights.push_back(0.001 + 5.0 * std::generate_canonical<double, 53>(engine));
                break;
        }
    }
    return Network(network.offsets(), network.neighbourList(), std::move(weights));
}

// The unweighted network listing each entry of a whole-number weight w, w
// times in a row where it stands.
Network listedWeightTimes(const Network& weighted) {
    std::vector<int> offsets{0};
    std::vector<int> entries;
    for (int v = 0; v < weighted.nodeCount(); ++v) {
        for (int j = 0; j < weighted.degree(v); ++j) {
            entries.insert(entries.end(), static_cast<std::size_t>(weighted.weights(v)[j]),
                           weighted.neighbour(v, j));
        }
        offsets.push_back(static_cast<int>(entries.size()));
    }
    return Network(std::move(offsets), std::move(entries));
}

const std::vector<RandomCase>& cases() {
    static const std::vector<RandomCase> all = testing_support::randomCases(240, 20250101);
    return all;
}

// What an evaluator gives for one id, for the id scored beside id 9 (the
// statistics then carry the earlier pairs as well) and beside id 5 (per-node
// statistics), with the messages.
struct Scored {
    double alone;
    double besideNine;
    double besideFive;
    std::string messages;
};

Scored score(ObjectiveEvaluator& evaluator, const CapturedOutput& output, std::size_t& printed,
             ObjectiveId id, const std::vector<int>& genes, const Network& network) {
    Scored scored{};
    const Individual alone = individualWithGenes(genes);
    scored.alone = evaluator.evaluate(id, alone, network);
    Individual paired = individualWithGenes(genes);
    evaluator.evaluateObjectives(id, 9, paired, network);
    scored.besideNine = paired.firstObjectiveValue();
    Individual besideFive = individualWithGenes(genes);
    evaluator.evaluateObjectives(id, 5, besideFive, network);
    scored.besideFive = besideFive.firstObjectiveValue();
    const std::string all = output.text();
    scored.messages = all.substr(printed);
    printed = all.size();
    return scored;
}

class WeightedObjective : public testing::TestWithParam<ObjectiveId> {};

TEST_P(WeightedObjective, WholeWeightScoresAsTheEntryListedThatOften) {
    const ObjectiveId id = GetParam();
    CapturedOutput output;
    ObjectiveEvaluator evaluator(output.file());
    std::size_t printed = 0;
    int weightedCases = 0;
    int halvesWeighted = 0;
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const RandomCase& c = cases()[i];
        for (const WeightKind kind :
             {WeightKind::Whole, WeightKind::SameBothWays, WeightKind::Ones}) {
            const Network weighted = withWeights(c.network, kind, static_cast<std::uint32_t>(i));
            weightedCases += weighted.weighted() ? 1 : 0;
            const Network listed =
                kind == WeightKind::Ones ? c.network : listedWeightTimes(weighted);
            const Scored got = score(evaluator, output, printed, id, c.genes, weighted);
            const Scored expected = score(evaluator, output, printed, id, c.genes, listed);
            halvesWeighted += weighted.halvesWeighted() ? 1 : 0;
            const std::string where =
                c.description + (kind == WeightKind::Ones ? ", weights 1" : ", weights 1 .. 4");
            EXPECT_TRUE(sameBits(got.alone, expected.alone))
                << where << ": " << got.alone << " vs " << expected.alone;
            EXPECT_TRUE(sameBits(got.besideNine, expected.besideNine)) << where;
            EXPECT_TRUE(sameBits(got.besideFive, expected.besideFive)) << where;
            EXPECT_EQ(got.messages, expected.messages) << where;
        }
    }
    EXPECT_GT(weightedCases, 600);
    EXPECT_GT(halvesWeighted, 100);  // the integer pass over later entries is taken
}

TEST_P(WeightedObjective, MatchesTheWeightedDefinitions) {
    const ObjectiveId id = GetParam();
    CapturedOutput output;
    ObjectiveEvaluator evaluator(output.file());
    std::size_t printed = 0;
    int realBothWays = 0;
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const RandomCase& c = cases()[i];
        // The description length takes whole numbers only.
        const auto kinds = id == 9 ? std::vector{WeightKind::Whole, WeightKind::SameBothWays}
                                   : std::vector{WeightKind::Real, WeightKind::RealBothWays};
        for (const WeightKind kind : kinds) {
            const Network weighted =
                withWeights(c.network, kind, static_cast<std::uint32_t>(i) + 7);
            realBothWays += weighted.weightsBothWays() && !weighted.wholeWeights() ? 1 : 0;
            const reference::Outcome expected = reference::evaluate(id, c.genes, weighted);
            const Scored got = score(evaluator, output, printed, id, c.genes, weighted);
            EXPECT_TRUE(sameBits(got.alone, expected.value))
                << c.description << ": " << got.alone << " vs " << expected.value;
            EXPECT_TRUE(sameBits(got.besideNine, expected.value)) << c.description;
            EXPECT_TRUE(sameBits(got.besideFive, expected.value)) << c.description;
            if (id == 9) {  // once alone, twice as both ids of a pair, once beside id 5
                EXPECT_EQ(got.messages, expected.messages + expected.messages +
                                            expected.messages + expected.messages)
                    << c.description;
            }
        }
    }
    if (id != 9) {  // the pair form over the later entries in doubles is taken
        EXPECT_GT(realBothWays, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(AllIds, WeightedObjective, testing::ValuesIn(kObjectiveIds),
                         [](const testing::TestParamInfo<ObjectiveId>& info) {
                             return "Id" + std::to_string(info.param);
                         });

TEST(WeightRefusal, OnlyTheDescriptionLengthNeedsWholeWeights) {
    using testing_support::networkFromLists;
    const Network plain = networkFromLists({{1}, {0}});
    const Network half(plain.offsets(), plain.neighbourList(), {2.0, 0.5});
    const Network whole(plain.offsets(), plain.neighbourList(), {2.0, 3.0});
    const Network huge(plain.offsets(), plain.neighbourList(), {2147483647.0, 1.0});
    // A total that is not a number fails every comparison: it is refused too.
    const double infinity = std::numeric_limits<double>::infinity();
    const Network notANumber(plain.offsets(), plain.neighbourList(), {infinity, -infinity});
    ASSERT_TRUE(std::isnan(notANumber.totalWeight()));
    EXPECT_EQ(weightRefusal(9, notANumber)->entry, -1);
    for (const ObjectiveId id : kObjectiveIds) {
        EXPECT_FALSE(weightRefusal(id, plain)) << id;
        EXPECT_FALSE(weightRefusal(id, whole)) << id;
        EXPECT_EQ(weightRefusal(id, half).has_value(), id == 9) << id;
        EXPECT_EQ(weightRefusal(id, huge).has_value(), id == 9) << id;
    }
    EXPECT_EQ(weightRefusal(9, half)->entry, 1);
    EXPECT_EQ(weightRefusal(9, huge)->entry, -1);
}

}  // namespace
}  // namespace commpare
