// Objective values of small networks, worked out by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "objective_test_support.h"
#include "objectives/objectives.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;
using testing_support::individualWithGenes;
using testing_support::networkFromLists;
using testing_support::undirectedNetwork;

// Two triangles 0-1-2 and 3-4-5 and the bridge 2-3, every edge listed in both
// directions: n = 6, T = m = 14.
//
//   0         4
//   |\       /|
//   | 2 --- 3 |
//   |/       \|
//   1         5
Network bridgedTriangles() {
    return undirectedNetwork(6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}});
}

// The same without the bridge: T = 12.
Network separateTriangles() {
    return undirectedNetwork(6, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}});
}

// The bridged triangles and a node 6 without entries.
Network bridgedTrianglesAndLoneNode() {
    return undirectedNetwork(7, {{0, 1}, {0, 2}, {1, 2}, {3, 4}, {3, 5}, {4, 5}, {2, 3}});
}

//   1 - 0 - 3
//       |
//       2
Network star() {
    return undirectedNetwork(4, {{0, 1}, {0, 2}, {0, 3}});
}

// Two nodes whose single edge is listed four times: 0: [1, 1], 1: [0, 0].
Network doubledEdge() {
    return networkFromLists({{1, 1}, {0, 0}});
}

// Two nodes with three lines between them: 0: [1, 1, 1], 1: [0, 0, 0].
Network tripledEdge() {
    return networkFromLists({{1, 1, 1}, {0, 0, 0}});
}

const std::vector<int> kTriangles = {1, 2, 0, 4, 5, 3};
const std::vector<int> kOneCommunity = {1, 2, 3, 4, 5, 0};
const std::vector<int> kSingletons = {0, 1, 2, 3, 4, 5};

struct WorkedValue {
    std::string name;
    Network (*network)();
    std::vector<int> genes;
    ObjectiveId id;
    double expected;
    std::string messages = "";
};

// Every objective's own message; nothing else may be printed.
const WorkedValue kWorkedValues[] = {
    // Modularity and its halves.
    {"one community, modularity", bridgedTriangles, kOneCommunity, 8, 1.0},
    {"one community, inter-edge fraction", bridgedTriangles, kOneCommunity, 16, 0.0},
    {"one community, degree share squares", bridgedTriangles, kOneCommunity, 17, 1.0},
    {"singletons, modularity", bridgedTriangles, kSingletons, 8, 1.0 + 34.0 / 196.0},
    {"singletons, inter-edge fraction", bridgedTriangles, kSingletons, 16, 1.0},
    {"singletons, degree share squares", bridgedTriangles, kSingletons, 17, 34.0 / 196.0},
    {"separate triangles, modularity", separateTriangles, kTriangles, 8, 0.5},
    {"separate triangles, inter-edge fraction", separateTriangles, kTriangles, 16, 0.0},
    {"separate triangles, degree share squares", separateTriangles, kTriangles, 17, 0.5},
    {"bridged triangles, modularity", bridgedTriangles, kTriangles, 8, 0.642857143},
    {"bridged triangles, inter-edge fraction", bridgedTriangles, kTriangles, 16, 0.142857143},
    {"bridged triangles, degree share squares", bridgedTriangles, kTriangles, 17, 0.5},
    // Cut and density.
    {"bridged triangles, conductance", bridgedTriangles, kTriangles, 1, 0.288530210},
    {"bridged triangles, edge expansion", bridgedTriangles, kTriangles, 2, 0.673310890},
    {"bridged triangles, cut ratio", bridgedTriangles, kTriangles, 3, 0.224436963},
    {"bridged triangles, normalized cut", bridgedTriangles, kTriangles, 4, 0.510156236},
    {"bridged triangles, internal density", bridgedTriangles, kTriangles, 11, 0.0},
    {"one community, conductance", bridgedTriangles, kOneCommunity, 1, 10.0},
    {"one community, edge expansion", bridgedTriangles, kOneCommunity, 2, 100.0},
    {"one community, cut ratio", bridgedTriangles, kOneCommunity, 3, 16.666666667},
    {"one community, normalized cut", bridgedTriangles, kOneCommunity, 4, 100.0},
    {"one community, internal density", bridgedTriangles, kOneCommunity, 11, 0.533333333},
    {"singletons, internal density", bridgedTriangles, kSingletons, 11, 6.0},
    {"singletons, conductance", bridgedTriangles, kSingletons, 1, 6.023989005},
    {"singletons, edge expansion", bridgedTriangles, kSingletons, 2, 14.058594141},
    {"singletons, cut ratio", bridgedTriangles, kSingletons, 3, 2.811943761},
    {"singletons, normalized cut", bridgedTriangles, kSingletons, 4, 6.856612423},
    {"lone node adds 10 to conductance",
     bridgedTrianglesAndLoneNode,
     {1, 2, 0, 4, 5, 3, 6},
     1,
     10.288530210},
    {"lone node adds nothing to normalized cut",
     bridgedTrianglesAndLoneNode,
     {1, 2, 0, 4, 5, 3, 6},
     4,
     0.510156236},
    // Out-degree fractions and community score.
    {"bridged triangles, average odf", bridgedTriangles, kTriangles, 5, 0.222222222},
    {"bridged triangles, max odf", bridgedTriangles, kTriangles, 6, 0.666666667},
    {"bridged triangles, flake odf", bridgedTriangles, kTriangles, 7, 0.0},
    {"bridged triangles, community score", bridgedTriangles, kTriangles, 10, -1.666666667},
    {"one community, average odf", bridgedTriangles, kOneCommunity, 5, 0.0},
    {"one community, max odf", bridgedTriangles, kOneCommunity, 6, 0.0},
    {"one community, flake odf", bridgedTriangles, kOneCommunity, 7, 0.0},
    {"one community, community score", bridgedTriangles, kOneCommunity, 10, -0.101851852},
    {"singletons, average odf", bridgedTriangles, kSingletons, 5, 6.0},
    {"singletons, max odf", bridgedTriangles, kSingletons, 6, 6.0},
    {"singletons, flake odf", bridgedTriangles, kSingletons, 7, 6.0},
    {"singletons, community score", bridgedTriangles, kSingletons, 10, 1.0},
    // Degree 3 with one inside entry is not below 3 / 2 = 1; degree 1 never
    // counts; degree 3 with none inside does.
    {"star {0,1} {2} {3}, flake odf", star, {1, 0, 2, 3}, 7, 0.0},
    {"star as singletons, flake odf", star, {0, 1, 2, 3}, 7, 1.0},
    // Description length.
    {"bridged triangles, description length", bridgedTriangles, kTriangles, 9, 20.591989768},
    {"one community, description length", bridgedTriangles, kOneCommunity, 9, 16.459079355},
    {"singletons, description length", bridgedTriangles, kSingletons, 9, 95.464228368},
    // Two inside edges for one node pair: the community adds nothing, so
    // only the model part ln 4 remains, 2 bits.
    {"edge listed four times, description length", doubledEdge, {1, 0}, 9, 2.0, "error"},
    // The pair term lnBinom(1, 3) = ln 1! - ln(-2)! - ln 3! = -ln 6, the
    // negative argument taken as 0: (3 ln 6 + 2 ln 2 - ln 6) / ln 2.
    {"more pair entries than node pairs, description length",
     tripledEdge,
     {0, 1},
     9,
     2.0 * std::log2(6.0) + 2.0},
};

class WorkedValues : public testing::TestWithParam<WorkedValue> {};

TEST_P(WorkedValues, MatchTheHandComputation) {
    const WorkedValue& w = GetParam();
    const Network network = w.network();
    Individual individual = individualWithGenes(w.genes);
    CapturedOutput messages;
    ObjectiveEvaluator evaluator(messages.file());
    EXPECT_NEAR(evaluator.evaluate(w.id, individual, network), w.expected, 1e-9);
    EXPECT_EQ(messages.text(), w.messages);
}

INSTANTIATE_TEST_SUITE_P(SmallNetworks, WorkedValues, testing::ValuesIn(kWorkedValues),
                         [](const testing::TestParamInfo<WorkedValue>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// Q = I - S: the inside share (1 - id 16) less the degree-share squares
// (id 17) is modularity (1 - id 8) on the worked partitions.
TEST(Modularity, InterEdgeFractionAndDegreeShareSquaresGiveQ) {
    const struct {
        std::vector<int> genes;
        double q;
    } cases[] = {{kOneCommunity, 0.0}, {kTriangles, 5.0 / 14.0}, {kSingletons, -34.0 / 196.0}};
    const Network network = bridgedTriangles();
    for (const auto& c : cases) {
        const Individual individual = individualWithGenes(c.genes);
        const double q =
            1.0 - interEdgeFraction(individual, network) - degreeShareSquares(individual, network);
        EXPECT_NEAR(q, c.q, 1e-12) << testing::PrintToString(c.genes);
        EXPECT_NEAR(1.0 - modularityComplement(individual, network), c.q, 1e-12)
            << testing::PrintToString(c.genes);
    }
}

// With no communities the sums stay 0.0: Q = I = S = 0.
TEST(Modularity, EmptyNetworkHasNoCommunities) {
    const Network empty;
    Individual individual;
    ObjectiveEvaluator evaluator;
    EXPECT_EQ(evaluator.evaluate(8, individual, empty), 1.0);
    EXPECT_EQ(evaluator.evaluate(16, individual, empty), 1.0);
    EXPECT_EQ(evaluator.evaluate(17, individual, empty), 0.0);
}

// No adjacency entries: every share is 0 / 0, so the modularity objectives
// are not numbers; the cut objectives still have their smoothed values.
TEST(Modularity, NetworkWithoutEntriesGivesNotANumber) {
    const Network network = networkFromLists({{}, {}});
    ObjectiveEvaluator evaluator;
    for (ObjectiveId id : {8, 16, 17}) {
        Individual individual = individualWithGenes({0, 0});
        EXPECT_TRUE(std::isnan(evaluator.evaluate(id, individual, network))) << "id " << id;
    }
    Individual individual = individualWithGenes({0, 1});
    EXPECT_DOUBLE_EQ(evaluator.evaluate(1, individual, network), 20.0);
}

// A node of degree 0 has no link leaving its community: its out / deg counts
// 0 in the average and the maximum, and Flake's test (0 < 0 / 2) fails.
//   0 - 1    2 (no links); partition {0}, {1, 2}
TEST(OutDegreeFractions, NodeWithoutEntries) {
    const Network network = networkFromLists({{1}, {0}, {}});
    ObjectiveEvaluator evaluator;
    Individual individual = individualWithGenes({0, 1, 1});
    EXPECT_EQ(evaluator.evaluate(5, individual, network), 1.0 + (1.0 + 0.0) / 2);
    EXPECT_EQ(evaluator.evaluate(6, individual, network), 2.0);
    EXPECT_EQ(evaluator.evaluate(7, individual, network), 0.0);
}

// s(s - 1) passes 2^31 from 46,342 members on; the product is formed in 64
// bits. A path of 46,342 nodes as one community has 2 (s - 1) inside entries.
TEST(InternalDensity, ProductOfALargeCommunityDoesNotOverflow) {
    constexpr int s = 46342;
    std::vector<std::pair<int, int>> path;
    std::vector<int> genes(s);
    for (int v = 0; v + 1 < s; ++v) {
        path.emplace_back(v, v + 1);
        genes[v] = v + 1;
    }
    genes[s - 1] = 0;
    const Network network = undirectedNetwork(s, path);
    Individual individual = individualWithGenes(genes);
    const double density = 2.0 * (s - 1) / (static_cast<double>(s) * (s - 1));
    EXPECT_DOUBLE_EQ(internalDensity(individual, network), 1.0 - density);
}

}  // namespace
}  // namespace commpare
