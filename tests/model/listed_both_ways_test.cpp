/*
 * Checks the matching of each adjacency entry with an entry for the reverse direction. The lists
 * are handed over flattened, as row offsets and one long list, and the result gives a flag for
 * each entry, the number left over and the position of the first one. A hand-written table and
 * random multigraphs are tested, the latter against a slow map-based count. The run without flags
 * must report the same totals.
 */
#include "model/listed_both_ways.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace commpare {
namespace {

// Row u is list[offsets[u]] up to, not including, list[offsets[u + 1]]. The leading 0 makes n + 1
// offsets for n rows, and one offset for no rows.
struct Lists {
    std::vector<int> offsets{0};
    std::vector<int> list;
};

Lists listsOf(const std::vector<std::vector<int>>& rows) {
    Lists lists;
    for (const auto& row : rows) {
        lists.list.insert(lists.list.end(), row.begin(), row.end());
        lists.offsets.push_back(static_cast<int>(lists.list.size()));
    }
    return lists;
}

// Straight from the rule: of u's a entries naming w, when w names u b times,
// the first max(a - b, 0) are left over; a node naming itself is its own
// reverse; an entry naming no node is left over.
std::vector<unsigned char> referenceMatches(const std::vector<std::vector<int>>& rows) {
    const int n = static_cast<int>(rows.size());
    std::map<std::pair<int, int>, int> times;
    for (int u = 0; u < n; ++u) {
        for (const int w : rows[u]) {
            ++times[{u, w}];
        }
    }
    std::vector<unsigned char> matched;
    for (int u = 0; u < n; ++u) {
        std::map<int, int> seen;
        for (const int w : rows[u]) {
            // k counts the earlier entries in this row that name the same w. With 1 listed twice
            // by node 0 and 0 once by node 1, a - b is 1: k = 0 is left over and k = 1 is matched.
            const int k = seen[w]++;
            if (w < 0 || w >= n) {
                matched.push_back(0);
                continue;
            }
            const int a = times[{u, w}];
            // A missing reverse pair reads as 0 here, so all of u's entries for w are left over.
            // For a self-loop both counts are the same pair, the difference is 0 and each entry
            // matches.
            const int b = times[{w, u}];
            matched.push_back(k >= a - b ? 1 : 0);
        }
    }
    return matched;
}

TEST(MatchBothWays, LeavesOverTheFirstEntriesAPairListsMoreOftenOneWay) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rows;
        std::vector<unsigned char> matched;
    };
    // In the row "outside the network", entries 5 and -1 are left over, so two are unmatched and
    // the first stands at position 1 of the flat list.
    const Case cases[] = {
        {"both ways", {{1, 2}, {0}, {0}}, {1, 1, 1, 1}},
        {"one way", {{1, 2}, {0}, {}}, {1, 0, 1}},
        {"twice one way, once back", {{1, 2, 1}, {0}, {0}}, {0, 1, 1, 1, 1}},
        {"a self-loop is its own reverse", {{0, 0, 1}, {0}}, {1, 1, 1, 1}},
        {"outside the network", {{1, 5, -1}, {0}}, {1, 0, 0, 1}},
        {"no nodes", {}, {}},
    };
    for (const Case& c : cases) {
        const Lists lists = listsOf(c.rows);
        const BothWays both = matchBothWays(lists.offsets, lists.list, true);
        EXPECT_EQ(both.matched, c.matched) << c.name;
        const auto left = std::count(c.matched.begin(), c.matched.end(), 0);
        EXPECT_EQ(both.unmatched, left) << c.name;
        const auto first = std::find(c.matched.begin(), c.matched.end(), 0);
        // The position counts through the whole flat list, not within a row; -1 says that nothing
        // is left over.
        EXPECT_EQ(both.firstUnmatched, first == c.matched.end() ? -1 : first - c.matched.begin())
            << c.name;
    }
}

TEST(MatchBothWays, AgreesWithTheRuleOnRandomMultigraphs) {
    std::mt19937 engine(3);
    for (int t = 0; t < 300; ++t) {
        const int n = 1 + t % 7;
        // The range goes one past the valid nodes at both ends, so -1 and n turn up as neighbours
        // that name no node. With so few nodes, repeated entries and self-loops are frequent too.
        std::uniform_int_distribution<int> node(-1, n);
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(n));
        for (auto& row : rows) {
            const int length = static_cast<int>(engine() % 6);
            for (int k = 0; k < length; ++k) {
                row.push_back(node(engine));
            }
        }
        const Lists lists = listsOf(rows);
        const BothWays both = matchBothWays(lists.offsets, lists.list, true);
        ASSERT_EQ(both.matched, referenceMatches(rows)) << "case " << t;
        // Without the flags the counts must stay the same and the vector must stay empty.
        const BothWays counted = matchBothWays(lists.offsets, lists.list, false);
        EXPECT_EQ(counted.unmatched, both.unmatched);
        EXPECT_EQ(counted.firstUnmatched, both.firstUnmatched);
        EXPECT_TRUE(counted.matched.empty());
    }
}

}  // namespace
}  // namespace commpare
