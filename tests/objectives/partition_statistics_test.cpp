// The statistics behind the objectives on networks large enough to take every
// way of ordering a row (ascending, insertion, bitmap sweep, shared counting
// sort), against plain per-community maps, counted node by node and community
// by community.
#include "objectives/partition_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "objective_test_support.h"
#include "objectives/link_row.h"

namespace commpare {
namespace {

using testing_support::individualWithGenes;
using testing_support::networkFromLists;

// Both overloads reduce their input to the same map from column to count, so that a built row can
// be compared with the raw columns whatever order its entries have.
std::map<int, int> countsOf(const std::vector<int>& columns) {
    std::map<int, int> counts;
    for (int column : columns) {
        ++counts[column];
    }
    return counts;
}

// Adds instead of assigning, so a community split over two entries would still give the right
// total. The test therefore also compares the number of entries with the number of distinct
// columns.
std::map<int, int> countsOf(std::span<const PairCount> entries) {
    std::map<int, int> counts;
    for (const PairCount& entry : entries) {
        counts[entry.community] += entry.count;
    }
    return counts;
}

TEST(LinkRow, CountsEveryColumnAndSaysWhetherItSorted) {
    // The seed is fixed and numbers are drawn with % from the engine, whose sequence the C++
    // standard prescribes. The library's distributions may differ between implementations, so
    // using them could change the cases from platform to platform.
    std::mt19937 engine(5);
    auto randomColumns = [&](int length, int range) {
        std::vector<int> columns;
        for (int i = 0; i < length; ++i) {
            columns.push_back(static_cast<int>(engine() % static_cast<unsigned>(range)));
        }
        return columns;
    };
    std::vector<int> ascendingWithRepeats = randomColumns(200, 5000);
    std::sort(ascendingWithRepeats.begin(), ascendingWithRepeats.end());
    // Puts a copy of element 50 right beside it. The order stays ascending, and at least one
    // repeat is certain whatever the random draw gave.
    ascendingWithRepeats.insert(ascendingWithRepeats.begin() + 50, ascendingWithRepeats[50]);
    const struct {
        const char* name;
        std::vector<int> columns;
        bool sorted;
    } cases[] = {
        {"empty", {}, true},
        {"ascending, all single", {1, 4, 9, 16, 25}, true},
        {"ascending with repeats", ascendingWithRepeats, true},
        {"short, unordered", {7, 3, 7, 1, 3, 3, 0}, true},
        {"long, unordered, narrow range", randomColumns(300, 1000), true},
        {"long, unordered, wide range", randomColumns(40, 100000), false},
    };
    // One row serves all cases, so counts left behind by an earlier build would show up in a later
    // one.
    LinkRow row;
    for (const auto& c : cases) {
        // The second argument lies above every column used here; the widest case draws from 0 to
        // 99999.
        row.build(c.columns, 100000);
        const std::map<int, int> expected = countsOf(c.columns);
        const std::span<const PairCount> entries = row.entries();
        EXPECT_EQ(row.sorted(), c.sorted) << c.name;
        EXPECT_EQ(row.size(), expected.size()) << c.name;
        EXPECT_EQ(countsOf(entries), expected) << c.name;
        EXPECT_EQ(entries.size(), expected.size()) << c.name;
        // For the wide case the row reports itself unsorted, and its order is left open; only the
        // counts and the number of entries are checked.
        if (c.sorted) {
            EXPECT_TRUE(std::is_sorted(
                entries.begin(), entries.end(),
                [](const PairCount& a, const PairCount& b) { return a.community < b.community; }))
                << c.name;
        }
    }
}

struct LargeCase {
    std::string description;
    Network network;
    std::vector<int> genes;
};

// Sparse random networks, neighbour lists in random order, some entries
// repeated and some nodes their own neighbour; genomes of every shape,
// among them a few spread-out communities among singletons, whose rows are
// long, unordered and wide.
std::vector<LargeCase> largeCases() {
    std::mt19937 engine(77);
    // Gives 0 to bound - 1, so the bound must be positive. All draws share one engine: adding,
    // removing or moving a call changes every case generated after it.
    auto below = [&](int bound) {
        return static_cast<int>(engine() % static_cast<unsigned>(bound));
    };
    std::vector<LargeCase> cases;
    for (int n : {300, 1500, 6000}) {
        for (int kind = 0; kind < 5; ++kind) {
            std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
            for (int v = 0; v < n; ++v) {
                const int degree = 1 + below(8);
                for (int j = 0; j < degree; ++j) {
                    // One time in twenty the node is made its own neighbour. The two pushes below
                    // then both go to the same list, so it appears there twice.
                    const int w = below(20) == 0 ? v : below(n);
                    lists[v].push_back(w);
                    lists[w].push_back(v);
                    // Repeated entries: listed both ways in one network of
                    // three, so that it stays symmetric.
                    if (below(30) == 0) {
                        lists[v].push_back(w);
                        // For the other two sizes the extra copy stays in one list only, which
                        // makes those networks asymmetric. The five shapes of size 1500 are the
                        // five symmetric cases counted at the end of the test.
                        if (n == 1500) {
                            lists[w].push_back(v);
                        }
                    }
                }
            }
            for (auto& list : lists) {
                // A Fisher-Yates shuffle: position i is swapped with a random position from 0 to
                // i. Written out with below(), it gives the same order everywhere, which
                // std::shuffle does not promise.
                for (int i = static_cast<int>(list.size()) - 1; i > 0; --i) {
                    std::swap(list[i], list[below(i + 1)]);
                }
            }
            std::vector<int> group(static_cast<std::size_t>(n));
            std::string shape;
            switch (kind) {
                case 0:
                    shape = "singletons";
                    for (int v = 0; v < n; ++v)
                        group[v] = v;
                    break;
                case 1:
                    shape = "groups of about 10";
                    for (int& g : group)
                        g = below(n / 10);
                    break;
                case 2:
                    shape = "groups of about 100";
                    // For n = 300 this draws from 3 groups, for 6000 from 60, so a group has about
                    // 100 nodes at each size.
                    for (int& g : group)
                        g = below(std::max(1, n / 100));
                    break;
                case 3:
                    shape = "five groups of 8 among singletons";
                    // Singletons take the labels from 5 up, which leaves 0 to 4 free for the five
                    // groups.
                    for (int v = 0; v < n; ++v)
                        group[v] = 5 + v;
                    for (int g = 0; g < 5; ++g) {
                        // Nodes are drawn with replacement, and a later draw overrides an earlier
                        // one, so a group can end up with fewer than 8 members.
                        for (int j = 0; j < 8; ++j)
                            group[below(n)] = g;
                    }
                    break;
                // The group vector stays unused for this shape, as the genes are drawn directly
                // from the neighbour lists below.
                default:
                    shape = "random neighbours";
                    break;
            }
            std::vector<int> genes(static_cast<std::size_t>(n));
            if (kind == 4) {
                for (int v = 0; v < n; ++v) {
                    // No list is empty, since every node added at least one neighbour to its own,
                    // so the bound is at least 1.
                    genes[v] = lists[v][below(static_cast<int>(lists[v].size()))];
                }
            } else {
                // Turns the groups into genes by chaining: a group's first node points to itself
                // and each later one to the member before it. Members 2, 5 and 9 get the genes 2,
                // 2 and 5, which links them into one community.
                std::map<int, int> lastOfGroup;
                for (int v = 0; v < n; ++v) {
                    const auto it = lastOfGroup.find(group[v]);
                    genes[v] = it == lastOfGroup.end() ? v : it->second;
                    lastOfGroup[group[v]] = v;
                }
            }
            cases.push_back({"n = " + std::to_string(n) + ", " + shape, networkFromLists(lists),
                             std::move(genes)});
        }
    }
    return cases;
}

TEST(PartitionStatistics, MatchPlainPerCommunityMapsOnLargeNetworks) {
    // Reused for all networks and all three kinds of need, so leftovers from a larger or more
    // detailed earlier computation would be caught.
    PartitionStatistics statistics;
    int symmetric = 0;
    for (const LargeCase& c : largeCases()) {
        symmetric += c.network.symmetric() ? 1 : 0;
        for (RowNeeds needs :
             {RowNeeds::communityCounts, RowNeeds::nodeCounts, RowNeeds::earlierPairs}) {
            const DecodedPartition decoded = decodeGenes(c.genes);
            statistics.compute(decoded, c.network, needs);
            const std::vector<int>& label = decoded.labels;
            const int k = statistics.communityCount();
            const int n = c.network.nodeCount();
            // rows[a][b] counts the list entries that lead from nodes of community a to nodes of
            // community b. Entries are counted as listed, so an inside edge that both ends list
            // counts twice.
            std::vector<std::map<int, int>> rows(static_cast<std::size_t>(k));
            std::vector<int> volume(static_cast<std::size_t>(k), 0);
            for (int v = 0; v < n; ++v) {
                int in = 0;
                for (int w : c.network.neighbours(v)) {
                    ++rows[label[v]][label[w]];
                    in += label[w] == label[v] ? 1 : 0;
                }
                volume[label[v]] += c.network.degree(v);
                // Per-node counts are read only when the computation was asked for them; the
                // community totals further down are checked for all three needs.
                if (needs != RowNeeds::communityCounts) {
                    ASSERT_EQ(statistics.insideEntries(v), in) << c.description << ", node " << v;
                }
            }
            const int total = c.network.edgeCount();
            ASSERT_EQ(statistics.entryTotal(), total);
            for (int cc = 0; cc < k; ++cc) {
                const std::string where = c.description + ", community " + std::to_string(cc);
                ASSERT_EQ(statistics.volume(cc), volume[cc]) << where;
                ASSERT_EQ(statistics.inside(cc), rows[cc][cc]) << where;
                if (needs != RowNeeds::earlierPairs) {
                    continue;
                }
                std::vector<std::pair<int, int>> earlier;
                // The map runs in ascending order and holds only communities with entries, so the
                // comparison also requires ascending pairs. A row with links to 0, 3 and 5 seen
                // from community 3 leaves just the pair for 0. The lookup rows[cc][cc] above may
                // add a zero on the diagonal, which d < cc keeps out.
                for (const auto& [d, count] : rows[cc]) {
                    if (d < cc) {
                        earlier.emplace_back(d, count);
                    }
                }
                std::vector<std::pair<int, int>> got;
                for (const PairCount& pair : statistics.earlierPairs(cc)) {
                    got.emplace_back(pair.community, pair.count);
                }
                ASSERT_EQ(got, earlier) << where;
            }
        }
    }
    // Both ways of counting community totals were taken.
    EXPECT_EQ(symmetric, 5);
}

}  // namespace
}  // namespace commpare
