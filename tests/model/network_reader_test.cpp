/*
 * Checks how lines of 'node<TAB>neighbour' text become a Network and how bad text is refused.
 * Accepted texts are parsed and compared with 0-based neighbour rows, while rejected ones must
 * throw an InputError whose full message matches. Both kinds run as parameterised suites over a
 * table of cases. The plain tests cover paths that cannot be read and the warning about entries
 * that lack a reverse.
 */
#include "model/network_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "model/input_error.h"

namespace commpare {
namespace {

// Copies the neighbour lists into plain vectors, which EXPECT_EQ can compare and print. Row v
// belongs to node v + 1 of the text, and the order inside a row is kept, so the expected rows must
// follow the order of the lines.
std::vector<std::vector<int>> adjacency(const Network& network) {
    std::vector<std::vector<int>> rows;
    for (int v = 0; v < network.nodeCount(); ++v) {
        // The two iterators come from separate calls, so neighbours(v) has to give a view of
        // storage that the network keeps. A container returned by value would leave them pointing
        // into two different temporaries.
        rows.emplace_back(network.neighbours(v).begin(), network.neighbours(v).end());
    }
    return rows;
}

struct AcceptedCase {
    // Becomes part of the test's name through the lambda that ends the suite, so it must be unique
    // within the suite and hold no spaces or punctuation.
    const char* name;
    std::string text;
    std::vector<std::vector<int>> expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. A failing case then shows its name instead of a dump of the object.
void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

class AcceptedNetwork : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedNetwork, BuildsTheAdjacencyOfItsLines) {
    const AcceptedCase& c = GetParam();
    const Network network = parseNetwork(c.text, "net.txt");
    EXPECT_EQ(adjacency(network), c.expected);
    // edgeCount() counts adjacency entries, not links: the case Path has two links but 1 + 2 + 1 =
    // 4 entries. The self-loop 3 3 adds one entry.
    int entries = 0;
    for (const auto& row : c.expected) {
        entries += static_cast<int>(row.size());
    }
    EXPECT_EQ(network.edgeCount(), entries);
    EXPECT_EQ(network.nodeCount(), static_cast<int>(c.expected.size()));
}

// Being accepted does not require symmetry: in RepeatedPairCountsTwice node 1 lists 2 twice and
// node 2 lists 1 once, and both copies are kept. In the case with signs and spaces, ' +1' reads as
// 1 and ' 2x' as 2, because reading stops at the first character that is no digit.
INSTANTIATE_TEST_SUITE_P(
    Files, AcceptedNetwork,
    testing::Values(AcceptedCase{"Path", "1\t2\n2\t1\n2\t3\n3\t2\n", {{1}, {0, 2}, {1}}},
                    AcceptedCase{"NoFinalLineFeed", "1\t2\n2\t1\n2\t3\n3\t2", {{1}, {0, 2}, {1}}},
                    AcceptedCase{"CrLf", "1\t2\r\n2\t1\r\n", {{1}, {0}}},
                    AcceptedCase{"BlankLinesAtEnd", "1\t2\n2\t1\n\n  \n\r\n", {{1}, {0}}},
                    AcceptedCase{"SelfLoopCounts", "1\t2\n2\t1\n3\t3\n", {{1}, {0}, {2}}},
                    AcceptedCase{"RepeatedPairCountsTwice", "1\t2\n1\t2\n2\t1\n", {{1, 1}, {0}}},
                    AcceptedCase{"WeightAfterSecondTabIgnored", "1\t2\t0.5\n2\t1\t7\n", {{1}, {0}}},
                    AcceptedCase{"SignsAndSpacesAsAtoiReadsThem", " +1\t 2x\n2\t1\n", {{1}, {0}}},
                    AcceptedCase{"FiveDigitNodesOnLongLines",
                                 std::string("1\t12345\n") +
                                     [] {
                                         std::string s;
                                         // Every node from 2 up needs a line of its own, since
                                         // nodes may not be skipped. The last one makes 12345 a
                                         // node, which brings the neighbour on the first line into
                                         // range.
                                         for (int v = 2; v <= 12345; ++v) {
                                             s += std::to_string(v) + "\t1\n";
                                         }
                                         return s;
                                     }(),
                                 [] {
                                     std::vector<std::vector<int>> rows{{12344}};
                                     // Row 0 holds 12344, the 0-based form of node 12345. The
                                     // resize adds the other 12344 rows, each listing only node 0.
                                     rows.resize(12345, {0});
                                     return rows;
                                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectedCase {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const RejectedCase& c, std::ostream* os) {
    *os << c.name;
}

class RejectedNetwork : public testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedNetwork, NamesFileLineAndProblem) {
    const RejectedCase& c = GetParam();
    try {
        parseNetwork(c.text, "net.txt");
        // Reached only when parseNetwork returns normally. An exception of another type passes the
        // handler below and fails the test in googletest itself.
        FAIL() << "accepted";
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// The range in a neighbour message ends at the last node that has lines, so '1<TAB>2' alone gives
// 1 .. 1 and refuses 2. Numbers too large for an int are quoted digit by digit as they stand in
// the text, without the space before or the x after them, instead of wrapping into range. Texts
// without any pair get a message without a line number.
INSTANTIATE_TEST_SUITE_P(
    Files, RejectedNetwork,
    testing::Values(
        RejectedCase{"Empty", "",
                     "net.txt: the network file holds no node pair (expected lines "
                     "'node<TAB>neighbour')"},
        RejectedCase{"OnlyBlankLines", "\n\n",
                     "net.txt: the network file holds no node pair (expected lines "
                     "'node<TAB>neighbour')"},
        RejectedCase{"NoTab", "1\t2\n2 1\n",
                     "net.txt:2: no tab in '2 1'; expected 'node<TAB>neighbour'"},
        RejectedCase{"BlankLineInside", "1\t2\n\n2\t1\n",
                     "net.txt:2: blank line inside the network file"},
        RejectedCase{"NodeFieldWithoutNumber", "x\t2\n",
                     "net.txt:1: the node field 'x' holds no number"},
        RejectedCase{"NeighbourFieldWithoutNumber", "1\t\n",
                     "net.txt:1: the neighbour field '' holds no number"},
        RejectedCase{"NodeBelowOne", "0\t1\n",
                     "net.txt:1: node number 0 is below 1; nodes are numbered from 1"},
        RejectedCase{"DoesNotStartAtOne", "2\t1\n",
                     "net.txt:1: the first node is 2; lines must be grouped by node in the "
                     "order 1, 2, 3, ...; for an edge list in another layout, see python3 -m "
                     "commpare convert"},
        RejectedCase{"NodeComesBack", "1\t2\n2\t1\n1\t3\n",
                     "net.txt:3: node 1 follows node 2; lines must be grouped by node in the "
                     "order 1, 2, 3, ...; for an edge list in another layout, see python3 -m "
                     "commpare convert"},
        RejectedCase{"NodeSkipped", "1\t3\n3\t1\n",
                     "net.txt:2: node 3 follows node 1; lines must be grouped by node in the "
                     "order 1, 2, 3, ... (node 2 has no line: a file that lists each edge in "
                     "one direction only must list both); for an edge list in another layout, "
                     "see python3 -m commpare convert"},
        RejectedCase{"NeighbourBeyondNodes", "1\t2\n",
                     "net.txt:1: neighbour 2 is outside the nodes 1 .. 1"},
        RejectedCase{"NeighbourZero", "1\t2\n2\t0\n",
                     "net.txt:2: neighbour 0 is outside the nodes 1 .. 2"},
        RejectedCase{"NeighbourBeyond64Bits", "1\t2\n2\t 99999999999999999999x\n",
                     "net.txt:2: neighbour 99999999999999999999 is outside the nodes 1 .. 2"},
        RejectedCase{"NodeBelow64Bits", "-99999999999999999999\t1\n",
                     "net.txt:1: node number -99999999999999999999 is below 1; nodes are "
                     "numbered from 1"},
        RejectedCase{"NeighbourBeyond32Bits", "1\t99999999999\n",
                     "net.txt:1: neighbour 99999999999 is outside the nodes 1 .. 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkFile, MissingFileAndDirectoryAreNamed) {
    EXPECT_THROW(readNetwork("/nonexistent/net.txt"), InputError);
    try {
        // On Linux a directory can be opened for reading and fails only at the read, so this takes
        // another path than the missing file above.
        readNetwork("/");
        FAIL();
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()), "/: cannot read the network file: it is a directory");
    }
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

TEST(Symmetry, EveryEntryNeedsItsReverseAsOftenAsItStands) {
    struct {
        const char* what;
        const char* text;
        const char* warning;  // "" for none
    } cases[] = {
        {"both directions", "1\t2\n2\t1\n2\t3\n3\t2\n", ""},
        {"self-loops and repeated pairs in both directions", "1\t1\n1\t2\n1\t2\n2\t1\n2\t1\n", ""},
        {"one reverse line missing", "1\t2\n1\t3\n2\t1\n3\t3\n",
         "n.txt: 1 adjacency entry has no reverse entry (first: line 2, node 1 lists 3 but node 3 "
         "does not list 1 as often); every objective counts an edge from both ends, so list "
         "every edge in both directions"},
        {"a repeat on one side only", "1\t2\n2\t1\n2\t1\n",
         "n.txt: 1 adjacency entry has no reverse entry (first: line 2, node 2 lists 1 but node 1 "
         "does not list 2 as often); every objective counts an edge from both ends, so list "
         "every edge in both directions"},
        {"every edge one way", "1\t2\n1\t3\n2\t3\n3\t3\n",
         "n.txt: 3 adjacency entries have no reverse entry (first: line 1, node 1 lists 2 but "
         "node 2 does not list 1 as often); every objective counts an edge from both ends, so "
         "list every edge in both directions"},
    };
    for (const auto& c : cases) {
        const auto warning = asymmetryWarning(parseNetwork(c.text, "n.txt"), "n.txt");
        // All cases share one test, so the label is what tells them apart in a failure.
        EXPECT_EQ(warning.value_or(""), c.warning) << c.what;
    }
}

}  // namespace
}  // namespace commpare
