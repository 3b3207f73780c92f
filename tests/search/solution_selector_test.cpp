/*
 * Checks two ways of picking the best solutions, by highest Q and by largest distance to the
 * nearest reference point, each returning the indices of everything tied for best in ascending
 * order. The distance cases run in two steps, since the selection reads the distances computed
 * from archive and references. Both tables include empty input, which yields no indices, and
 * twelve-way ties, which are cut at nine.
 */
#include "search/solution_selector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/captured_output.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += line;
    }
    return out;
}

TEST(ListMaxQ, TiesWithinToleranceJoinAndHigherValuesRestart) {
    const std::string tooMany = "Error! There are so many solutions with maxQ\n";
    struct {
        std::vector<double> q;
        std::vector<int> indices;
        // One message for each tied value past the ninth: twelve values of 0.3 list indices 0 to 8
        // and print three lines.
        int messages;
    } cases[] = {
        {{0.40, 0.45, 0.449995}, {1, 2}, 0},
        {{0.45, 0.450004}, {1}, 0},  // above the best by less than the tolerance: restarts
        {{0.45, 0.45}, {0, 1}, 0},
        {{0.45, 0.44998}, {0}, 0},
        {std::vector<double>(12, 0.3), {0, 1, 2, 3, 4, 5, 6, 7, 8}, 3},
        {{}, {}, 0},
        {{-2.0, -1.5}, {}, 0},  // nothing beats the start value -1.0
    };
    for (const auto& c : cases) {
        CapturedOutput console;
        EXPECT_EQ(listMaxQ(c.q, console.file()).indices, c.indices);
        EXPECT_EQ(console.text(), repeated(tooMany, c.messages));
    }
}

Individual at(double first, double second) {
    Individual x;
    x.setFirstObjectiveValue(first);
    x.setSecondObjectiveValue(second);
    return x;
}

TEST(SelectMaxDistance, PicksTheFarthestFromItsNearestReference) {
    const std::vector<ReferencePoint> corners{{0, 0, 0.0, 0.0, 0}, {0, 0, 1.0, 1.0, 0}};
    struct {
        std::vector<Individual> archive;
        std::vector<ReferencePoint> references;
        std::vector<int> indices;
        // Each entry is the distance to the nearest reference: (3, 4) lies 5 from (0, 0) but
        // sqrt(13) from (1, 1). Without references it stays at 10000.0.
        std::vector<double> distances;
    } cases[] = {
        {{at(0, 1), at(0.5, 0.5)}, corners, {0}, {1.0, std::sqrt(0.5)}},
        {{at(0.5, 0.5), at(0, 1)}, corners, {1}, {std::sqrt(0.5), 1.0}},
        {{at(0, 1), at(1, 0), at(0.5, 0.5)}, corners, {0, 1}, {1.0, 1.0, std::sqrt(0.5)}},
        {std::vector<Individual>(12, at(0.2, 0.3)),
         {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         std::vector<double>(12, 10000.0)},
        {{at(3, 4)}, corners, {0}, {std::sqrt(13.0)}},
        {{}, corners, {}, {}},
    };
    for (auto& c : cases) {
        const std::vector<double> distances = referenceDistances(c.archive, c.references);
        EXPECT_EQ(distances, c.distances);
        EXPECT_EQ(listMaxDistance(distances).indices, c.indices);
    }
}

}  // namespace
}  // namespace commpare
