/*
 * Builds reproducible test cases: neighbour lists are drawn first, then a genome for those lists,
 * and both are stored with a text naming the choices. One random engine, passed by reference
 * through all the helpers, supplies every number, so the order of the draws is part of the result.
 * Adding, removing or swapping a draw changes everything drawn after it for the same seed.
 */
#include "random_cases.h"

#include <random>
#include <utility>

#include "objective_test_support.h"

namespace commpare::testing_support {

namespace {

// Reduces raw engine values with a plain remainder instead of a standard distribution, whose
// results may differ between libraries, so a seed gives the same data everywhere.
class Draw {
  public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    // Uniform enough in 0 .. bound - 1 for test data.
    int below(int bound) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(bound)); }
    // Both ends are included: between(2, 4) is 2 + below(3). high must not be less than low, or
    // the remainder is not taken over a positive bound.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    std::mt19937 engine_;
};

// Gives every node without entries an edge to another node, so that
// undirected graphs rarely have nodes of degree 0.
void linkIsolatedNodes(Draw& draw, std::vector<std::vector<int>>& lists) {
    const int n = static_cast<int>(lists.size());
    // A single node has no other node to link to, and between(1, 0) would divide by zero.
    for (int a = 0; a < n && n > 1; ++a) {
        if (lists[a].empty()) {
            // The offset 1 .. n - 1 cannot lead back to a: with n = 5, a = 3 and offset 4, b is 7
            // % 5 = 2.
            const int b = (a + draw.between(1, n - 1)) % n;
            lists[a].push_back(b);
            lists[b].push_back(a);
        }
    }
}

std::vector<std::vector<int>> simpleGraph(Draw& draw, int n, int percent) {
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) {
        // Starting at a + 1 visits each pair once and leaves out self-links, so no link is listed
        // twice.
        for (int b = a + 1; b < n; ++b) {
            if (draw.chance(percent)) {
                lists[a].push_back(b);
                lists[b].push_back(a);
            }
        }
    }
    linkIsolatedNodes(draw, lists);
    return lists;
}

std::vector<std::vector<int>> arbitraryLists(Draw& draw, int n) {
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    for (auto& list : lists) {
        const int degree = draw.chance(4) ? 0 : draw.between(1, 6);
        for (int j = 0; j < degree; ++j) {
            // No reverse entry is added, so these lists may be one-sided, name the node itself or
            // repeat a neighbour.
            list.push_back(draw.below(n));
        }
    }
    return lists;
}

// Dense groups, sparse between them; some pairs listed several times and
// some nodes linked to themselves.
std::vector<std::vector<int>> clusteredGraph(Draw& draw, int n) {
    const int groups = draw.between(1, 4);
    std::vector<int> group(static_cast<std::size_t>(n));
    for (int& g : group) {
        g = draw.below(groups);
    }
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) {
        for (int b = a; b < n; ++b) {
            const int percent = a == b ? 15 : (group[a] == group[b] ? 70 : 8);
            if (!draw.chance(percent)) {
                continue;
            }
            const int copies = draw.chance(20) ? draw.between(2, 4) : 1;
            for (int copy = 0; copy < copies; ++copy) {
                // For a == b both lines append to the same list, so a self-link drawn with 3
                // copies gives 6 entries.
                lists[a].push_back(b);
                lists[b].push_back(a);
            }
        }
    }
    linkIsolatedNodes(draw, lists);
    return lists;
}

// Genes that decode to the given groups: each node links to the previous
// node of its group, the first one to itself.
std::vector<int> chainedGroups(const std::vector<int>& group, int groups) {
    // -1 marks a group with no member so far. Groups {0, 1, 0, 0} give genes {0, 1, 0, 2}.
    std::vector<int> last(static_cast<std::size_t>(groups), -1);
    std::vector<int> genes(group.size());
    for (int v = 0; v < static_cast<int>(group.size()); ++v) {
        genes[v] = last[group[v]] == -1 ? v : last[group[v]];
        last[group[v]] = v;
    }
    return genes;
}

std::vector<int> genome(Draw& draw, int kind, const std::vector<std::vector<int>>& lists,
                        std::string& description) {
    const int n = static_cast<int>(lists.size());
    std::vector<int> genes(static_cast<std::size_t>(n));
    switch (kind) {
        case 0:
            description += "random genes";
            for (int& g : genes) {
                g = draw.below(n);
            }
            break;
        case 1:
            description += "random neighbours";
            for (int v = 0; v < n; ++v) {
                const auto& list = lists[v];
                // A node without entries points to itself, as below(0) would divide by zero.
                genes[v] = list.empty() ? v : list[draw.below(static_cast<int>(list.size()))];
            }
            break;
        case 2:
            description += "all singletons";
            for (int v = 0; v < n; ++v) {
                genes[v] = v;
            }
            break;
        case 3:
            description += "one community";
            for (int v = 0; v < n; ++v) {
                // The genes form one ring through all nodes, the last one pointing back to 0.
                genes[v] = (v + 1) % n;
            }
            break;
        default: {
            const int groups = draw.between(1, 1 + n / 3);
            description += "random groups";
            std::vector<int> group(static_cast<std::size_t>(n));
            for (int& g : group) {
                g = draw.below(groups);
            }
            genes = chainedGroups(group, groups);
            break;
        }
    }
    return genes;
}

}  // namespace

std::vector<RandomCase> randomCases(int count, std::uint32_t seed) {
    Draw draw(seed);
    std::vector<RandomCase> cases;
    for (int i = 0; i < count; ++i) {
        const int n = draw.between(1, 40);
        std::string description = "case " + std::to_string(i) + ", n = " + std::to_string(n) + ": ";
        std::vector<std::vector<int>> lists;
        // Tested first, so it takes the place of the kind that i % 3 would give: case 24 would
        // otherwise be a simple graph.
        if (i % 25 == 24) {
            description += "no entries, ";
            lists.resize(static_cast<std::size_t>(n));
        } else if (i % 3 == 0) {
            description += "simple graph, ";
            lists = simpleGraph(draw, n, draw.between(8, 50));
        } else if (i % 3 == 1) {
            description += "arbitrary lists, ";
            lists = arbitraryLists(draw, n);
        } else {
            description += "clustered graph with repeats, ";
            lists = clusteredGraph(draw, n);
        }
        // i / 3 moves on only after all three network kinds have had a turn, so 15 cases in a row
        // pair each of them with each of the five genome kinds, apart from the cases without
        // entries.
        std::vector<int> genes = genome(draw, (i / 3) % 5, lists, description);
        cases.push_back({description, networkFromLists(lists), std::move(genes)});
    }
    return cases;
}

}  // namespace commpare::testing_support
