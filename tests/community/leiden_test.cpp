/*
 * Tests the Leiden optimiser by recomputing what it claims to reach. Networks go through
 * leidenPartition with a seeded generator, and the labels it writes are checked for connected
 * communities, for numbering in order of first appearance, and for moves of single nodes that
 * would raise the quality. The quality is first compared with its pair form, so that later tests
 * can rely on it, while the constant Potts model has a direct count here. Further tests cover
 * known partitions, whole weights against repeated entries, one-sided lists and networks without
 * links.
 */
#include "community/leiden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/grouped_network.h"
#include "support/network_lists.h"

namespace commpare {
namespace {

using testing_support::networkFromLists;
using testing_support::undirectedNetwork;

Network randomNetwork(int n, int group, int pIn, int pOut, bool weighted, RandomSource& random) {
    return testing_support::groupedNetwork(n, group, pIn, pOut, weighted, random);
}

// An entry of an unweighted network counts as 1, so the same sums serve both kinds of network.
double weightOf(const Network& network, int v, std::size_t j) {
    return network.weighted() ? network.weights(v)[j] : 1.0;
}

// Q_γ from its pair form: (1 / 2m) Σ_uw [A_uw - γ k_u k_w / 2m] δ(c_u, c_w).
double pairQuality(const Network& network, const std::vector<int>& labels, double resolution) {
    const int n = network.nodeCount();
    std::vector<double> strength(static_cast<std::size_t>(n), 0.0);
    double total = 0.0;
    for (int v = 0; v < n; ++v) {
        for (std::size_t j = 0; j < network.neighbours(v).size(); ++j) {
            strength[v] += weightOf(network, v, j);
        }
        // `total` ends as 2m, since a link adds to the strength at both of its ends. It is a
        // divisor below, so the network needs at least one link.
        total += strength[v];
    }
    double sum = 0.0;
    for (int u = 0; u < n; ++u) {
        for (std::size_t j = 0; j < network.neighbours(u).size(); ++j) {
            if (labels[network.neighbours(u)[j]] == labels[u]) {
                sum += weightOf(network, u, j);
            }
        }
        // `w` runs over all nodes, `u` included, as the pair form asks. For two nodes joined by
        // one link and γ = 1, together gives (2 - 4 * 1/2) / 2 = 0 and apart gives (0 - 2 * 1/2) /
        // 2 = -0.5.
        for (int w = 0; w < n; ++w) {
            if (labels[u] == labels[w]) {
                sum -= resolution * strength[u] * strength[w] / total;
            }
        }
    }
    return sum / total;
}

struct Graphs {
    std::vector<Network> networks;
    Graphs() {
        RandomSource random(11);
        networks = testing_support::mixedGroupedNetworks(random);
    }
};

// The networks are built on the first call and then shared by the tests, which only read them.
const Graphs& graphs() {
    static const Graphs g;
    return g;
}

TEST(ResolutionQuality, MatchesThePairForm) {
    RandomSource random(5);
    for (const Network& network : graphs().networks) {
        const int n = network.nodeCount();
        for (int t = 0; t < 10; ++t) {
            std::vector<int> labels(static_cast<std::size_t>(n));
            // `k` lies in 1..n, so the labellings range from one community to many small ones, and
            // some labels below `k` may go unused.
            const int k = 1 + random.rand() % n;
            for (int& label : labels) {
                label = random.rand() % k;
            }
            for (const double gamma : {0.0, 0.3, 1.0, 2.5}) {
                EXPECT_NEAR(resolutionQuality(network, labels, gamma),
                            pairQuality(network, labels, gamma), 1e-12);
            }
        }
    }
}

// Every community is connected through links inside it.
bool communitiesConnected(const Network& network, const std::vector<int>& labels, int k) {
    const int n = network.nodeCount();
    std::vector<int> seen(static_cast<std::size_t>(n), 0);
    std::vector<int> started(static_cast<std::size_t>(k), 0);
    for (int root = 0; root < n; ++root) {
        if (seen[root] != 0) {
            continue;
        }
        // A flood fill marks everything reachable inside a community, so a second unseen root with
        // the same label means that the community is in pieces. The count is 0 at the first root
        // and 1 at the second, which fails. Labels must be below `k`.
        if (started[labels[root]]++ != 0) {
            return false;
        }
        std::vector<int> stack{root};
        seen[root] = 1;
        while (!stack.empty()) {
            const int u = stack.back();
            stack.pop_back();
            for (const int w : network.neighbours(u)) {
                if (seen[w] == 0 && labels[w] == labels[u]) {
                    seen[w] = 1;
                    stack.push_back(w);
                }
            }
        }
    }
    return true;
}

// No single node's move to a neighbour's community or to a community of its
// own raises `quality` by more than `tolerance`: the result is a local
// optimum, checked by recomputing the quality.
template <typename Quality>
void expectNoImprovingMove(const Network& network, std::vector<int> labels, int k,
                           Quality&& quality, double tolerance) {
    const double q = quality(labels);
    for (int v = 0; v < network.nodeCount(); ++v) {
        const int own = labels[v];
        // The braces make a list holding the single value `k`, the first label not in use, which
        // stands for a community of the node's own. `quality` must therefore accept labels up to
        // `k`, which equals the node count when every node is alone.
        std::vector<int> targets{k};
        for (const int w : network.neighbours(v)) {
            targets.push_back(labels[w]);
        }
        for (const int target : targets) {
            labels[v] = target;
            ASSERT_LE(quality(labels), q + tolerance) << "node " << v << " to " << target;
        }
        // The label is put back before the next node, so each trial differs from the result by one
        // move only.
        labels[v] = own;
    }
}

// The same for Q_γ.
void expectNoImprovingMove(const Network& network, const std::vector<int>& labels, int k,
                           double gamma) {
    // This overload takes four arguments and the template five, so the call goes to the template
    // and does not recurse.
    expectNoImprovingMove(
        network, labels, k,
        [&](const std::vector<int>& l) { return resolutionQuality(network, l, gamma); }, 1e-12);
}

TEST(LeidenPartition, GivesConnectedLocallyOptimalCommunitiesNumberedInOrder) {
    for (const Network& network : graphs().networks) {
        for (const double gamma : {0.05, 0.5, 1.0, 2.0, 8.0}) {
            RandomSource random(3);
            LeidenWorkspace workspace;
            std::vector<int> labels;
            const int k = leidenPartition(network, gamma, 10, random, labels, workspace);
            ASSERT_EQ(static_cast<int>(labels.size()), network.nodeCount());
            int next = 0;
            for (const int label : labels) {
                // `next` is one above the largest label so far, so a new label may only be the
                // next number: 0, 0, 1, 2, 1 passes, while 0, 2 fails because 2 is above 1.
                ASSERT_LE(label, next);
                next = std::max(next, label + 1);
            }
            // With no number skipped, `next` is also the count of communities.
            EXPECT_EQ(next, k);
            EXPECT_TRUE(communitiesConnected(network, labels, k)) << gamma;
            expectNoImprovingMove(network, labels, k, gamma);
            // Moves only gain, so the result is no worse than where it starts.
            std::vector<int> singletons(labels.size());
            for (std::size_t v = 0; v < singletons.size(); ++v) {
                singletons[v] = static_cast<int>(v);
            }
            EXPECT_GE(resolutionQuality(network, labels, gamma) + 1e-12,
                      resolutionQuality(network, singletons, gamma));
        }
    }
}

// H_γ of the constant Potts model from its definition: the weight of the
// links inside communities (each link once, from the entries in node
// order) less γ times the node pairs inside them.
double pottsQuality(const Network& network, const std::vector<int>& labels, double gamma) {
    double inside = 0;
    for (int v = 0; v < network.nodeCount(); ++v) {
        for (int k = 0; k < network.degree(v); ++k) {
            const int w = network.neighbour(v, k);
            // Self-references are left out, because the model counts pairs of different nodes.
            if (w != v && labels[w] == labels[v]) {
                inside += network.weighted() ? network.weights(v)[k] : 1.0;
            }
        }
    }
    // One slot more than there are nodes, because expectNoImprovingMove tries label `k`, which can
    // equal the node count.
    std::vector<double> size(labels.size() + 1, 0.0);
    for (const int label : labels) {
        size[static_cast<std::size_t>(label)] += 1;
    }
    double pairs = 0;
    for (const double s : size) {
        pairs += s * (s - 1) / 2;
    }
    // Each link was met from both ends, hence the half. A triangle in one community with γ = 0.3
    // gives 6 / 2 - 0.3 * 3 = 2.1.
    return inside / 2 - gamma * pairs;
}

// The constant Potts model: connected communities numbered in order, no
// single node's move raises H_γ (recomputed from its definition), and a
// density ladder that runs from the components to every node alone.
TEST(LeidenPartition, OptimisesTheConstantPottsModelLocally) {
    for (const Network& network : graphs().networks) {
        for (const double gamma : {0.02, 0.1, 0.3, 0.6, 1.5}) {
            RandomSource random(5);
            LeidenWorkspace workspace;
            std::vector<int> labels;
            const int k = leidenPartition(network, gamma, 10, random, labels, workspace,
                                          QualityModel::constantPotts);
            EXPECT_TRUE(communitiesConnected(network, labels, k)) << gamma;
            expectNoImprovingMove(
                network, labels, k,
                [&](const std::vector<int>& l) { return pottsQuality(network, l, gamma); }, 1e-9);
            // With unit weights, joining two linked nodes at γ = 1.5 changes H_γ by 1 - 1.5 =
            // -0.5, so staying alone is best. Weighted links are excluded because a weight may
            // exceed γ.
            if (gamma > 1.0 && !network.weighted()) {
                EXPECT_EQ(k, network.nodeCount()) << "no pair is denser than 1";
            }
        }
    }
}

TEST(LeidenPartition, SpansTheScalesOfARingOfCliques) {
    // Eight 6-cliques in a ring, each joined to the next by one edge.
    std::vector<std::pair<int, int>> edges;
    for (int c = 0; c < 8; ++c) {
        for (int u = 0; u < 6; ++u) {
            for (int v = u + 1; v < 6; ++v) {
                edges.emplace_back(6 * c + u, 6 * c + v);
            }
        }
        // Each clique's first node links to the second node of the next, and the remainder closes
        // the ring: clique 7 joins node 42 to node 1.
        edges.emplace_back(6 * c, 6 * ((c + 1) % 8) + 1);
    }
    const Network ring = undirectedNetwork(48, edges);
    LeidenWorkspace workspace;
    std::vector<int> labels;
    auto communities = [&](double gamma) {
        // A fresh generator for each call keeps the result for one γ independent of the calls
        // before it.
        RandomSource random(9);
        return leidenPartition(ring, gamma, 10, random, labels, workspace);
    };
    EXPECT_EQ(communities(1e-4), 1);
    // A clique's strength is 4 * 5 + 2 * 6 = 32 and 2m is 256, so merging two neighbours gains 1
    // link and costs γ * 32 * 32 / 256 = 4γ. At γ = 1 they stay apart; at 1e-4 the cost is
    // negligible.
    EXPECT_EQ(communities(1.0), 8);
    for (int v = 0; v < 48; ++v) {
        // This reads the labels of the latest call, so it must stay between the γ = 1 run and the
        // next one.
        EXPECT_EQ(labels[v], v / 6);
    }
    // Even two nodes of degree 5 would now pay 1e4 * 25 / 256, about 977, for their one link.
    EXPECT_EQ(communities(1e4), 48);
}

TEST(LeidenPartition, ReadsAWholeWeightAsThatManyEntriesAndRepeatsItsDraws) {
    RandomSource random(21);
    const Network weighted = randomNetwork(80, 20, 25, 15, true, random);
    std::vector<std::vector<int>> lists(80);
    for (int v = 0; v < 80; ++v) {
        for (std::size_t j = 0; j < weighted.neighbours(v).size(); ++j) {
            // A weight of 3 becomes three entries in a row, which keeps the order in which
            // neighbours are first met. The cast would cut off a fraction, so the weights must be
            // whole.
            for (int copy = 0; copy < static_cast<int>(weighted.weights(v)[j]); ++copy) {
                lists[v].push_back(weighted.neighbours(v)[j]);
            }
        }
    }
    const Network repeated = networkFromLists(lists);
    for (const double gamma : {0.3, 1.0, 3.0}) {
        LeidenWorkspace workspace;
        std::vector<int> a;
        std::vector<int> b;
        std::vector<int> again;
        RandomSource first(4);
        RandomSource second(4);
        RandomSource third(4);
        leidenPartition(weighted, gamma, 10, first, a, workspace);
        leidenPartition(repeated, gamma, 10, second, b, workspace);
        EXPECT_EQ(a, b) << gamma;
        // Equal states show that both runs also used the generator alike, not just that they ended
        // in the same labels.
        EXPECT_EQ(first.state(), second.state());
        // The workspace last served the repeated network, so a match also shows that nothing
        // carries over between runs.
        leidenPartition(weighted, gamma, 10, third, again, workspace);
        EXPECT_EQ(a, again);
    }
}

// Moves could go round for ever when a link is listed more often one way
// than the other; the optimiser still ends, with connected communities.
TEST(LeidenPartition, EndsOnLinksListedMoreOftenOneWay) {
    RandomSource random(31);
    for (int t = 0; t < 20; ++t) {
        std::vector<std::vector<int>> lists(60);
        for (int e = 0; e < 200; ++e) {
            const int u = random.rand() % 60;
            const int w = random.rand() % 60;
            // `u` lists `w` one to three times while `w` lists `u` once. Both directions exist, so
            // the flood fill in communitiesConnected still works from either end.
            for (int copy = random.rand() % 3; copy >= 0; --copy) {
                lists[u].push_back(w);
            }
            lists[w].push_back(u);
        }
        const Network network = networkFromLists(lists);
        LeidenWorkspace workspace;
        std::vector<int> labels;
        // The generator runs on through all 20 rounds, so a change in how many draws this call
        // makes also changes the networks that follow.
        const int k = leidenPartition(network, 1.0, 3, random, labels, workspace);
        EXPECT_TRUE(communitiesConnected(network, labels, k));
    }
}

TEST(LeidenPartition, HandlesNetworksWithoutLinks) {
    LeidenWorkspace workspace;
    std::vector<int> labels;
    RandomSource random(1);
    // A default network has no nodes, so there are no communities to count.
    EXPECT_EQ(leidenPartition(Network(), 1.0, 5, random, labels, workspace), 0);
    EXPECT_EQ(leidenPartition(networkFromLists({{}, {}, {}}), 1.0, 5, random, labels, workspace),
              3);
    // Without links no move can gain, and each node keeps a community numbered by its place.
    EXPECT_EQ(labels, (std::vector<int>{0, 1, 2}));
    // A self-reference only: its node keeps a community of its own.
    EXPECT_EQ(leidenPartition(networkFromLists({{0}, {}}), 1.0, 5, random, labels, workspace), 2);
}

}  // namespace
}  // namespace commpare
