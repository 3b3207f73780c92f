// A whole run small enough to follow by hand, draw by draw: two triangles
// joined by a bridge, population 2, archive 2, one generation, no extra
// variation (both rates 0), objectives 16 (1 - I) and 17 (S), seed 113858.
//
//     0           4        node  neighbours (file order)   degree
//     | \       / |         0    1 2                         2
//     |  2 --- 3  |         1    0 2                         2
//     | /       \ |         2    0 1 3                       3
//     1           5         3    2 4 5                       3
//                           4    3 5                         2
//                           5    3 4                         2
//
// Generator: state = state * 214013 + 2531011 (mod 2^32), draw r = bits 16..30
// of the state. randomInt(0, d - 1) = int(r / 32767 * (d - 1)): for degree 2
// always 0 (1 only for r = 32767), for degree 3 it is 0 when r <= 16383 and 1
// from 16384 on. So only nodes 2 and 3 ever choose, and only node 3's choice
// matters: gene 3 = 2 joins everything into one community, gene 3 = 4 splits
// the triangles.
//
// Objective values over T = 14 adjacency entries:
//   one community:     I = 14/14 = 1, S = 1                  -> (0, 1),       Q = 0
//   the two triangles: I = 12/14, S = 2 * (7/14)^2 = 0.5     -> (1/7, 0.5),   Q = 5/14
//
// The draws of seed 113858, with what each decides:
//
//   initial individual A (one draw per node, in node order)
//     #1  11402 node 0 -> 1     #2  13278 node 1 -> 0     #3  24776 node 2 -> k=1 -> 1
//     #4   5196 node 3 -> k=0 -> 2                         #5    549 node 4 -> 3
//     #6  14815 node 5 -> 3     genes 1 0 1 2 3 3: one community (0, 1)
//     archive [A]; a single member spans nothing, so it sits in cell 0
//   initial individual B
//     #7  32660 node 0 -> 1     #8  21949 node 1 -> 0     #9  21401 node 2 -> k=1 -> 1
//     #10 13932 node 3 -> k=0 -> 2                         #11  8304 node 4 -> 3
//     #12 29660 node 5 -> 3     genes 1 0 1 2 3 3 again, (0, 1)
//     equal values dominate neither way; 1 < 2 members: appended, archive [A, B],
//     both in cell 0 (both spans are still 0)
//
//   generation 0, line "there are 0 generation."
//   offspring 0: cell draws #13 10850, #14 1250 -> cell 10*0 + 0 = 0, the only
//     non-empty cell, hit at the first try (this seed was picked for that);
//     #15 2519 mod 2 = 1 -> copy of B. Mutation, 6 / 2 = 3 re-links:
//       #16 20875 mod 6 = 1, #17 31461 -> node 1's first neighbour 0 (unchanged)
//       #18 12517 mod 6 = 1, #19  7788 -> 0 (unchanged)
//       #20 30257 mod 6 = 5, #21 24833 -> node 5's first neighbour 3 (unchanged)
//     offspring 0 = 1 0 1 2 3 3, (0, 1)
//   offspring 1: #22 4260, #23 7730 -> cell 0 again; #24 6680 mod 2 = 0 -> copy of A.
//       #25  2792 mod 6 = 2, #26 21598 -> k=1 -> node 2 links to 1 (unchanged)
//       #27  2043 mod 6 = 3, #28 21012 -> k=1 -> node 3 links to 4: the split
//       #29 17965 mod 6 = 1, #30 12070 -> 0 (unchanged)
//     offspring 1 = 1 0 1 4 3 3, (1/7, 0.5)
//   variation: one pass (i = 0), #31 12067 -> u = 0.368, not below the
//     mutation rate 0 nor below 0 + 0: nothing. No further draw in the run.
//   Pearson over (0, 1) and (1/7, 0.5): scaled x = (0, 1), y = (1, 0), so
//     (2*0 - 1*1) / (sqrt(2*1 - 1) * sqrt(2*1 - 1)) = -1; averaged over 1 generation.
//   offer offspring 0 (0, 1): archive full, nobody dominates; widened bounds
//     are unchanged, it would join cell 0 holding 2; no member's cell holds
//     more than 2 + 1: rejected.
//   offer offspring 1 (1/7, 0.5): full, non-dominated; widened bounds put it in
//     cell 90 (row 9, column 0), which holds 0; A's cell holds 2 > 0 + 1, so
//     A, the first of the most crowded cell, leaves, B moves up, the offspring
//     is appended: archive [B, offspring 1].
//
// After the loop: spans 1/7 and 0.5, so B -> (0, 1) and offspring 1 -> (1, 0).
// Against the one reference point (0, 0) both lie at distance 1: a tie, so
// both are selected and the higher Q, 5/14 of index 1, is reported. Its
// communities are the ground truth's: NMI 1. Sizes 3 and 3: cnAve 3, cnDiff 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "report_text.h"
#include "run_helpers.h"

namespace commpare::e2e {
namespace {

constexpr const char* kSeed = "113858";

constexpr const char* kNetwork =
    "1\t2\n1\t3\n"
    "2\t1\n2\t3\n"
    "3\t1\n3\t2\n3\t4\n"
    "4\t3\n4\t5\n4\t6\n"
    "5\t4\n5\t6\n"
    "6\t4\n6\t5\n";
constexpr const char* kGroundTruth = "1\t1\n2\t1\n3\t1\n4\t2\n5\t2\n6\t2\n";
constexpr const char* kReference = "randomisation archive first second communities\n1 0 0 0 1\n";

// The tool's generator, written out again from its formula.
class HandGenerator {
  public:
    explicit HandGenerator(std::uint32_t seed) : state_(seed) {}
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

  private:
    std::uint32_t state_;
};

TEST(HandWorkedRun, GeneratorGivesTheDrawsWorkedWith) {
    HandGenerator generator(113858);
    std::vector<int> draws;
    for (int i = 0; i < 31; ++i) {
        draws.push_back(generator.next());
    }
    EXPECT_EQ(draws, (std::vector<int>{11402, 13278, 24776, 5196,  549,   14815, 32660, 21949,
                                       21401, 13932, 8304,  29660, 10850, 1250,  2519,  20875,
                                       31461, 12517, 7788,  30257, 24833, 4260,  7730,  6680,
                                       2792,  21598, 2043,  21012, 17965, 12070, 12067}));
}

struct HandCase {
    int selectionType;
    std::string consoleEnd;  // what follows the normalized values header
    std::string results;     // with the clock's figure written as *
};

void PrintTo(const HandCase& c, std::ostream* os) {
    *os << "selection " << c.selectionType;
}

class HandWorkedRunTest : public ::testing::TestWithParam<HandCase> {};

const std::string kListing =
    "网络的边数14\n网络的点数6\n"
    "结点对0,1\n结点对0,2\n结点对1,0\n结点对1,2\n结点对2,0\n结点对2,1\n结点对2,3\n"
    "结点对3,2\n结点对3,4\n结点对3,5\n结点对4,3\n结点对4,5\n结点对5,3\n结点对5,4\n"
    "this is the end!";

INSTANTIATE_TEST_SUITE_P(
    Selection, HandWorkedRunTest,
    ::testing::Values(
        HandCase{0, "0.000000, 1.000000\n1.000000, 0.000000\n",
                 "1 0 0.000000 1.000000 \n1 1 1.000000 0.000000 \n"},
        HandCase{2,
                 "0.000000, 1.000000\n1.000000, 0.000000\n"
                 "the 1 individual , inter value 1.000000, intra value 0.000000, Q value "
                 "0.357143, the distance 1.000000\n ",
                 "The parameter: exit Type:1, pop size: 2, generations:1, cross: 0.000000, "
                 "mutation:0.000000\n"
                 "the network has 6 nodes and 14 edges.\n"
                 "the used time: * \n"
                 "the running generation: 1\n"
                 "the Pearson correlation is -1.000000. \n"
                 "\n\n the solutions with max distance: \n "
                 "the 1 individual , inter value 1.000000, intra value 0.000000, Q value "
                 "0.357143, the distance 1.000000\n "
                 "CommNum is 2\n"
                 "cnAve is 3.000000\n"
                 "cnDiff is 0.000000\n"
                 "1 0 1 4 3 3 \n"
                 "there are 2 clusters, the Q value is 0.357143, the interEdge is 1.000000, "
                 "intraEdge is 0.000000.\n"
                 "0-1-2-\n"
                 "3-4-5-\n"
                 "NMI is 1.000000\n"}),
    [](const auto& info) { return "Selection" + std::to_string(info.param.selectionType); });

// Sets up the two-triangle files and runs with the worked seed.
RunOutcome runBarbell(const Sandbox& box, int selectionType) {
    box.write("barbell.txt", kNetwork);
    box.write("community.txt", kGroundTruth);
    box.write("reference.txt", kReference);
    RunArguments args;
    args.archiveSize = "2";
    args.populationSize = "2";
    args.generationCount = "1";
    args.crossoverRate = "0";
    args.mutationRate = "0";
    args.networkFile = "barbell.txt";
    args.selectionType = std::to_string(selectionType);
    return box.run(args.list(), seeded(kSeed));
}

TEST_P(HandWorkedRunTest, ConsoleAndResultsFileAreTheWorkedOnes) {
    Sandbox box;
    const RunOutcome outcome = runBarbell(box, GetParam().selectionType);
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    EXPECT_EQ(outcome.err, "seed: 113858\n");
    EXPECT_EQ(outcome.out, kListing + "there are 0 generation.\n\n normalized values:\n" +
                               GetParam().consoleEnd);
    EXPECT_EQ(maskUsedTime(box.read("barbell.txt_16_17_result.txt")), GetParam().results);
}

TEST(HandWorkedRun, JsonHoldsTheWorkedArchiveAndReportedMembership) {
    Sandbox box;
    const RunOutcome outcome = runBarbell(box, 2);
    ASSERT_TRUE(outcome.exitedWith(0)) << outcome.describe();
    const nlohmann::json document =
        nlohmann::json::parse(box.read("barbell.txt_16_17_result.json"), nullptr, false);
    ASSERT_FALSE(document.is_discarded());
    EXPECT_EQ(document["seed"], 113858);
    EXPECT_EQ(document["generationsRun"], 1);
    EXPECT_EQ(document["pearsonAverage"], -1.0);
    // Archive [B, offspring 1] in raw values: (0, 1) and (1/7, 0.5).
    const nlohmann::json& archive = document["archive"];
    ASSERT_EQ(archive.size(), 2u);
    EXPECT_EQ(archive[0]["raw"][0], 0.0);
    EXPECT_EQ(archive[0]["raw"][1], 1.0);
    EXPECT_EQ(archive[0]["communities"], 1);
    EXPECT_DOUBLE_EQ(archive[1]["raw"][0].get<double>(), 1.0 / 7.0);
    EXPECT_DOUBLE_EQ(archive[1]["raw"][1].get<double>(), 0.5);
    EXPECT_EQ(archive[1]["communities"], 2);
    EXPECT_DOUBLE_EQ(archive[1]["Q"].get<double>(), 5.0 / 14.0);
    // Both at distance 1 from (0, 0): both selected, index 1 reported.
    EXPECT_EQ(document["selection"]["indices"], nlohmann::json::array({0, 1}));
    EXPECT_EQ(document["reported"]["index"], 1);
    EXPECT_EQ(document["reported"]["membership"], nlohmann::json::array({0, 0, 0, 1, 1, 1}));
}

}  // namespace
}  // namespace commpare::e2e
