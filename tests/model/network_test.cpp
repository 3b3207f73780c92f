/*
 * Checks when a Network counts as symmetric and how each neighbour list splits into later
 * neighbours and self entries. The networks are built directly from 0-based lists, so lists that
 * the text reader would refuse can be tried too.
 */
#include "model/network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/network_lists.h"

namespace commpare {
namespace {

using testing_support::networkFromLists;

TEST(Network, SymmetricWhenEveryLinkIsListedBothWaysAsOften) {
    // In {{1}, {2}, {0}} every node lists one neighbour and is listed once, so comparing degrees
    // alone would not reveal the one-way links.
    const struct {
        std::string name;
        std::vector<std::vector<int>> lists;
        bool symmetric;
    } cases[] = {
        {"no nodes", {}, true},
        {"both ways, any order", {{2, 1}, {0}, {0}}, true},
        {"self-reference once", {{0, 1}, {0}}, true},
        {"repeated both ways", {{1, 1}, {0, 0}}, true},
        {"one way", {{1}, {}}, false},
        {"repeated one way", {{1, 1}, {0}}, false},
        {"same degrees, other partners", {{1}, {2}, {0}}, false},
        {"neighbour outside the nodes", {{5}, {0}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(networkFromLists(c.lists).symmetric(), c.symmetric) << c.name;
    }
}

TEST(Network, LaterNeighboursAndSelfEntriesSplitEveryList) {
    const Network network = networkFromLists({{3, 0, 1, 0}, {0, 3}, {2}, {1, 0}});
    ASSERT_TRUE(network.symmetric());
    // A neighbour is later when its number is above v, and list order is kept: {3, 0, 1, 0} of
    // node 0 gives {3, 1} and two self entries.
    const std::vector<std::vector<int>> later = {{3, 1}, {3}, {}, {}};
    const std::vector<int> self = {2, 0, 1, 0};
    for (int v = 0; v < network.nodeCount(); ++v) {
        const auto span = network.laterNeighbours(v);
        EXPECT_EQ(std::vector<int>(span.begin(), span.end()), later[v]) << "node " << v;
        EXPECT_EQ(network.selfEntries(v), self[v]) << "node " << v;
    }
}

}  // namespace
}  // namespace commpare
