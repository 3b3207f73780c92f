/*
 * Checks the encoding of partitions as genes, the community mutation, the community crossover and
 * the filter for mutual links, mainly on random networks with planted groups. The main checks
 * replay an operator with a plain reference that works on label lists and starts from the same
 * seed. The decoded child must then equal the reference's connected parts, and both generators
 * must end in the same state, so the order and number of random draws are part of what is tested.
 * Workspaces are reused across networks of different sizes, which also exercises what earlier
 * calls leave in them.
 */
#include "search/guided_operators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "community/random.h"

#include "support/grouped_network.h"
#include "support/network_lists.h"

namespace commpare {
namespace {

using testing_support::groupedNetwork;
using testing_support::undirectedNetwork;

// Planted groups of `group` consecutive nodes, pairs inside a group linked
// with probability insidePercent / 100, across groups outsidePerMille / 1000.
// Some nodes may end without links.
struct GraphCase {
    int n;
    int group;
    int insidePercent;
    int outsidePerMille;
};

// The sizes cover the edges as well as ordinary graphs: a single node without links, a pair that
// is certainly linked, and 60 nodes in one group at 3 percent, where a node has fewer than two
// links on average and some are likely to have none.
const GraphCase kGraphs[] = {{1, 1, 0, 0},      {2, 2, 100, 0},   {9, 3, 50, 50}, {40, 10, 30, 20},
                             {120, 30, 20, 15}, {300, 30, 12, 5}, {60, 60, 3, 30}};

std::vector<Network> randomGraphs(std::uint32_t seed) {
    // One generator runs through all the cases, so each graph depends on those before it.
    // Reordering or inserting a case changes the later graphs for every seed.
    RandomSource random(seed);
    std::vector<Network> graphs;
    for (const GraphCase& c : kGraphs) {
        graphs.push_back(
            groupedNetwork(c.n, c.group, c.insidePercent, c.outsidePerMille, false, random));
    }
    return graphs;
}

bool isNeighbourOrSelf(const Network& network, int v, int gene) {
    const auto list = network.neighbours(v);
    // A node may name itself: that is how the root of a tree and a node without links are written.
    return gene == v || std::find(list.begin(), list.end(), gene) != list.end();
}

void expectGenesAreLinks(const Network& network, const std::vector<int>& genes) {
    // The size has to be asserted before the loop indexes genes by node. A failure here leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(static_cast<int>(genes.size()), network.nodeCount());
    for (int v = 0; v < network.nodeCount(); ++v) {
        EXPECT_TRUE(isNeighbourOrSelf(network, v, genes[v])) << "gene " << v << " = " << genes[v];
    }
}

// Reference: the connected parts of each label class over the network's links,
// numbered in order of their smallest node (the numbering of decoding).
std::vector<int> connectedParts(const Network& network, const std::vector<int>& labels) {
    const int n = network.nodeCount();
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[x] != x) {
            // Each step points x at its grandparent and moves there, which shortens the path for
            // later searches without changing the root.
            x = parent[x] = parent[parent[x]];
        }
        return x;
    };
    for (int u = 0; u < n; ++u) {
        for (const int w : network.neighbours(u)) {
            if (labels[u] == labels[w]) {
                // Joins the two roots, not the nodes themselves, so whole parts merge. When both
                // ends already share a root, the assignment changes nothing.
                parent[find(u)] = find(w);
            }
        }
    }
    std::vector<int> number(static_cast<std::size_t>(n), -1);
    std::vector<int> parts(static_cast<std::size_t>(n));
    int next = 0;
    for (int v = 0; v < n; ++v) {
        const int root = find(v);
        // Nodes are visited in ascending order, so a part gets its number at its smallest node. On
        // the path 0-1-2 with labels {5, 3, 5} the result is {0, 1, 2}: nodes 0 and 2 share a
        // label but no link joins them.
        if (number[root] == -1) {
            number[root] = next++;
        }
        parts[v] = number[root];
    }
    return parts;
}

// The community of every node after decoding.
std::vector<int> decodedLabels(const std::vector<int>& genes) {
    return decodeGenes(genes).labels;
}

std::vector<int> randomLabels(int n, int labelCount, RandomSource& random) {
    std::vector<int> labels(static_cast<std::size_t>(n));
    for (int& label : labels) {
        // labelCount must be at least 1, or the remainder is undefined. With few labels the
        // classes are large and often fall into several unconnected parts.
        label = random.rand() % labelCount;
    }
    return labels;
}

std::vector<int> randomGenes(const Network& network, RandomSource& random) {
    std::vector<int> genes(static_cast<std::size_t>(network.nodeCount()));
    for (int v = 0; v < network.nodeCount(); ++v) {
        const int d = network.degree(v);
        // A node without links points to itself, which also avoids a remainder by zero. Unlike
        // encoded partitions, these genes can form cycles, so they give the operators input that
        // is not a tree encoding.
        genes[v] = d == 0 ? v : network.neighbour(v, random.rand() % d);
    }
    return genes;
}

Individual individualOf(const std::vector<int>& genes) {
    Individual individual;
    individual.mutableGenes() = genes;
    return individual;
}

TEST(EncodePartition, DecodesToTheConnectedPartsOfEveryCommunity) {
    GuidedWorkspace workspace;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        RandomSource random(seed);
        for (const Network& network : randomGraphs(seed)) {
            const int n = network.nodeCount();
            SCOPED_TRACE("seed " + std::to_string(seed) + ", n " + std::to_string(n));
            // Label classes that are disconnected in general, and the
            // connected parts of such classes (which must come back as they
            // are).
            for (const int labelCount : {1, 2, 5, std::max(n, 1)}) {
                // One label reduces the expected result to the connected components of the
                // network, while n labels leave mostly very small parts.
                const std::vector<int> labels = randomLabels(n, labelCount, random);
                std::vector<int> genes;
                encodePartition(network, labels, genes, workspace);
                expectGenesAreLinks(network, genes);
                const std::vector<int> parts = connectedParts(network, labels);
                EXPECT_EQ(decodedLabels(genes), parts);

                std::vector<int> again;
                // The parts are already connected and numbered by smallest node, so encoding and
                // decoding them must give back exactly the same list.
                encodePartition(network, parts, again, workspace);
                EXPECT_EQ(decodedLabels(again), parts);
            }
        }
    }
}

TEST(EncodePartition, TreesAreRootedAtTheSmallestNode) {
    //  0 - 1 - 2   3 - 4   (labels: {0, 1, 2} one community, {3, 4} another)
    const Network network = undirectedNetwork(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    GuidedWorkspace workspace;
    std::vector<int> genes;
    encodePartition(network, std::vector<int>{7, 7, 7, 2, 2}, genes, workspace);
    // Node 0 is the root and names itself, 1 points to 0 and 2 to 1; likewise 3 is a root and 4
    // points to it. The link 2-3 joins different labels and is not used, and the label values 7
    // and 2 leave no trace.
    EXPECT_EQ(genes, (std::vector<int>{0, 0, 1, 3, 3}));
}

// The label that most of p's links carry. p's own label, when a link carries
// it, wins every tie it is in; other ties are drawn in order of first
// appearance, the k-th tying label taking the place with one draw below k.
int majorityOf(const Network& network, const std::vector<int>& labels, int p,
               RandomSource& random) {
    // A list rather than a map, because the labels must stay in order of first appearance: that
    // order decides which label each tie draw belongs to.
    std::vector<std::pair<int, int>> counts;
    for (const int w : network.neighbours(p)) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == labels[w]; });
        if (it == counts.end()) {
            counts.emplace_back(labels[w], 1);
        } else {
            ++it->second;
        }
    }
    const int own = labels[p];
    const auto held =
        std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == own; });
    int best = held == counts.end() ? 0 : held->second;
    int chosen = own;
    int ties = held == counts.end() ? 0 : 1;
    // While this is true the node's own label leads and ties against it cost no draw. With own
    // label 1 and links carrying 2, 1 the result is 1 without drawing; with links carrying 2, 2, 1
    // label 2 has the higher count and takes over.
    bool holding = held != counts.end();
    for (const auto& [label, c] : counts) {
        if (holding && label == own) {
            continue;
        }
        // A strictly higher count restarts the tie count at 1. If the links carry 2 and 3 and the
        // own label is absent, 2 leads first, then 3 ties and replaces it when a draw below 2
        // gives 0. The draw stands last in the condition below so that it is made for real ties
        // alone; an extra one would put the generators out of step.
        if (c > best) {
            best = c;
            chosen = label;
            ties = 1;
            holding = false;
        } else if (c == best && !holding && drawBelow(random, ++ties) == 0) {
            chosen = label;
        }
    }
    return chosen;
}

// Reference for the mutation with only community moves: replays the draws
// on the decoded labels and returns the connected parts of the final labels.
std::vector<int> majorityMovesReference(const Network& network, const std::vector<int>& genes,
                                        int count, int attempts, RandomSource& random) {
    std::vector<int> labels = decodedLabels(genes);
    const int n = network.nodeCount();
    for (int t = 0; t < count; ++t) {
        int p = drawBelow(random, n);
        // The value is dropped on purpose. The mutation draws it to choose between a random link
        // and a community move, and the replay must use up the same draw although the chance is 0
        // here.
        random.randomUnit();
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (attempt > 0) {
                p = drawBelow(random, n);
            }
            if (network.degree(p) == 0) {
                // A node without links uses up an attempt but makes no tie draw.
                continue;
            }
            const int chosen = majorityOf(network, labels, p, random);
            if (chosen != labels[p]) {
                // The label changes in place, so later moves count it. The first change ends the
                // move, even if attempts remain.
                labels[p] = chosen;
                break;
            }
        }
    }
    // Splitting happens once, after the last move. Until then a community cut in two by a move
    // still counts as one label.
    return connectedParts(network, labels);
}

TEST(CommunityMutation, MajorityMovesGiveTheConnectedPartsOfTheMovedLabels) {
    GuidedWorkspace workspace;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        for (const Network& network : randomGraphs(seed)) {
            const int n = network.nodeCount();
            SCOPED_TRACE("seed " + std::to_string(seed) + ", n " + std::to_string(n));
            RandomSource source(seed * 31);
            // A genome that is a tree encoding, and one that is not.
            std::vector<int> encoded;
            encodePartition(network, randomLabels(n, 4, source), encoded, workspace);
            for (const std::vector<int>& genes : {encoded, randomGenes(network, source)}) {
                // The pairs cover a single move, several moves, enough moves to revisit nodes, and
                // repeated attempts. Each pair starts again from the same genes.
                for (const auto& [count, attempts] :
                     {std::pair{1, 1}, {3, 1}, {2 * n, 1}, {3, 4}, {2 * n, 3}}) {
                    Individual individual = individualOf(genes);
                    RandomSource random(seed);
                    communityMutation(individual, network, count, 0.0, attempts, random, workspace);
                    RandomSource replay(seed);
                    EXPECT_EQ(decodedLabels(individual.genes()),
                              majorityMovesReference(network, genes, count, attempts, replay));
                    // Equal partitions alone could hide a missing or additional draw, which would
                    // change everything a run does afterwards.
                    EXPECT_EQ(random.state(), replay.state());
                    expectGenesAreLinks(network, individual.genes());
                }
            }
        }
    }
}

TEST(CommunityMutation, RandomLinksAloneAreThePlainNeighbourMutation) {
    GuidedWorkspace workspace;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        for (const Network& network : randomGraphs(seed)) {
            const int n = network.nodeCount();
            RandomSource source(seed * 17);
            const std::vector<int> genes = randomGenes(network, source);
            Individual individual = individualOf(genes);
            RandomSource random(seed);
            // With a chance of 1.0 each of the five moves replaces one gene, and the limit of 3
            // attempts plays no part in the expected result. Genes are compared directly, since no
            // partition is encoded anew.
            communityMutation(individual, network, 5, 1.0, 3, random, workspace);

            std::vector<int> expected = genes;
            RandomSource replay(seed);
            for (int t = 0; t < 5; ++t) {
                const int p = drawBelow(replay, n);
                replay.randomUnit();
                const int d = network.degree(p);
                // A node without links keeps its own index and no neighbour is drawn for it.
                expected[p] = d == 0 ? p : network.neighbour(p, drawBelow(replay, d));
            }
            EXPECT_EQ(individual.genes(), expected) << "seed " << seed << ", n " << n;
            EXPECT_EQ(random.state(), replay.state());
        }
    }
}

TEST(CommunityMutation, MixedMovesKeepEveryGeneALinkAndRepeatForASeed) {
    GuidedWorkspace workspace;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        for (const Network& network : randomGraphs(seed)) {
            RandomSource source(seed);
            const std::vector<int> genes = randomGenes(network, source);
            Individual first = individualOf(genes);
            Individual second = individualOf(genes);
            RandomSource a(seed);
            RandomSource b(seed);
            // Each round starts from the child of the round before, so genes left by community
            // moves and by random links are both fed back in. There is no reference for the
            // mixture; the test holds it to valid links and to equal results for equal seeds.
            for (int round = 0; round < 5; ++round) {
                communityMutation(first, network, 4, 0.3, 2, a, workspace);
                communityMutation(second, network, 4, 0.3, 2, b, workspace);
            }
            expectGenesAreLinks(network, first.genes());
            EXPECT_EQ(first.genes(), second.genes());
        }
    }
}

// The operators keep their decodings in the workspace; what an earlier
// candidate left there must not change the children of the next one.
TEST(GuidedOperators, AUsedWorkspaceGivesTheSameChildrenAsAFreshOne) {
    GuidedWorkspace used;
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        for (const Network& network : randomGraphs(seed)) {
            RandomSource source(seed);
            const std::vector<int> x = randomGenes(network, source);
            const std::vector<int> y = randomGenes(network, source);
            GuidedWorkspace fresh;
            Individual plain = individualOf(x);
            Individual again = individualOf(x);
            RandomSource a(seed);
            RandomSource b(seed);
            communityMutation(plain, network, 6, 0.2, 3, a, fresh);
            communityMutation(again, network, 6, 0.2, 3, b, used);
            EXPECT_EQ(plain.genes(), again.genes());

            GuidedWorkspace freshPair;
            Individual plainFirst = individualOf(x);
            Individual plainSecond = individualOf(y);
            Individual first = individualOf(x);
            Individual second = individualOf(y);
            // The crossover continues with a and b from where the two mutations left them, so a
            // difference in the number of draws made above can show up here too.
            communityCrossover(plainFirst, plainSecond, network, a, freshPair);
            communityCrossover(first, second, network, b, used);
            EXPECT_EQ(plainFirst.genes(), first.genes());
            EXPECT_EQ(plainSecond.genes(), second.genes());
        }
    }
}

// A run keeps the labels of the members it chooses as parents; a mutation
// that reads them must do exactly what one that decodes the genes does.
TEST(CommunityMutation, KnownLabelsGiveTheSameChildAsDecoding) {
    GuidedWorkspace decoding;
    GuidedWorkspace reading;
    // Counts children that differ from their parent. Without the check at the end, a mutation that
    // did nothing would pass every comparison.
    int moved = 0;
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        for (const Network& network : randomGraphs(seed)) {
            RandomSource source(seed);
            const std::vector<int> x = randomGenes(network, source);
            std::vector<DecodedPartition::WalkNode> walk;
            std::vector<int> known;
            decodeLabels(x, walk, known);
            Individual plain = individualOf(x);
            Individual again = individualOf(x);
            RandomSource a(seed);
            RandomSource b(seed);
            communityMutation(plain, network, 6, 0.2, 3, a, decoding);
            // The labels in known must describe the genes individual holds at the call, so they
            // are decoded from x, from which again was built.
            communityMutation(again, network, 6, 0.2, 3, b, reading, known);
            EXPECT_EQ(plain.genes(), again.genes());
            EXPECT_EQ(a.state(), b.state());
            moved += plain.genes() != x ? 1 : 0;
        }
    }
    EXPECT_GT(moved, 0);
}

TEST(CommunityMutation, NoCountOrNoGenesChangesNothingAndDrawsNothing) {
    const Network network = undirectedNetwork(3, {{0, 1}, {1, 2}});
    GuidedWorkspace workspace;
    Individual individual = individualOf({1, 0, 2});
    RandomSource random(5);
    communityMutation(individual, network, 0, 0.5, 2, random, workspace);
    EXPECT_EQ(individual.genes(), (std::vector<int>{1, 0, 2}));
    // The generator's state before its first draw is its seed, so 5 shows that nothing was drawn.
    EXPECT_EQ(random.state(), 5u);
}

// Reference crossover: each child is its own parent's partition with the other
// parent's community of the drawn node laid over it, then split into
// connected parts; when either community's members list more than the larger
// of 4,096 and a sixteenth of the network's entries, the parents' partitions.
std::pair<std::vector<int>, std::vector<int>> crossoverReference(const Network& network,
                                                                 const std::vector<int>& a,
                                                                 const std::vector<int>& b,
                                                                 RandomSource& random) {
    const int n = network.nodeCount();
    const int v = drawBelow(random, n);
    const std::vector<int> la = decodedLabels(a);
    const std::vector<int> lb = decodedLabels(b);
    std::vector<int> childA = la;
    std::vector<int> childB = lb;
    // The sixteenth exceeds 4,096 only when the network lists more than 65,536 entries; for
    // smaller networks the bound is 4,096.
    const long long bound =
        std::max<long long>(4096, static_cast<long long>(network.neighbourList().size()) / 16);
    long long entriesA = 0;
    long long entriesB = 0;
    for (int x = 0; x < n; ++x) {
        // The size of a community is the sum of its nodes' degrees, so a link with both ends
        // inside counts twice. Few nodes with long lists can therefore exceed the bound.
        entriesA += la[x] == la[v] ? network.degree(x) : 0;
        entriesB += lb[x] == lb[v] ? network.degree(x) : 0;
    }
    if (entriesA > bound || entriesB > bound) {
        return {la, lb};
    }
    for (int x = 0; x < n; ++x) {
        if (lb[x] == lb[v]) {
            // Decoded labels run from 0 to n - 1, so n is free to mark the community laid over the
            // child. On a path of four nodes with la = {0, 0, 1, 1}, lb = {0, 1, 1, 2} and v = 1,
            // childA becomes {0, 4, 4, 1}, and the parts are {0, 1, 1, 2}.
            childA[x] = n;
        }
        if (la[x] == la[v]) {
            childB[x] = n;
        }
    }
    return {connectedParts(network, childA), connectedParts(network, childB)};
}

// Crosses x and y with a generator seeded `seed` and checks the children
// against the reference: their partitions, the draws, and that every gene is
// a link. Returns the children.
std::pair<Individual, Individual> crossAgainstReference(const Network& network,
                                                        const std::vector<int>& x,
                                                        const std::vector<int>& y,
                                                        std::uint32_t seed,
                                                        GuidedWorkspace& workspace) {
    // The crossover overwrites its two arguments with the children, so they start as copies and
    // the reference still reads the parents from x and y.
    std::pair<Individual, Individual> children{individualOf(x), individualOf(y)};
    RandomSource random(seed);
    communityCrossover(children.first, children.second, network, random, workspace);
    RandomSource replay(seed);
    const auto [childA, childB] = crossoverReference(network, x, y, replay);
    EXPECT_EQ(decodedLabels(children.first.genes()), childA);
    EXPECT_EQ(decodedLabels(children.second.genes()), childB);
    EXPECT_EQ(random.state(), replay.state());
    expectGenesAreLinks(network, children.first.genes());
    expectGenesAreLinks(network, children.second.genes());
    return children;
}

TEST(CommunityCrossover, EachChildTakesTheOtherParentsCommunityWhole) {
    GuidedWorkspace workspace;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        for (const Network& network : randomGraphs(seed)) {
            const int n = network.nodeCount();
            SCOPED_TRACE("seed " + std::to_string(seed) + ", n " + std::to_string(n));
            RandomSource source(seed * 7);
            std::vector<int> a;
            std::vector<int> b;
            encodePartition(network, randomLabels(n, 3, source), a, workspace);
            encodePartition(network, randomLabels(n, 6, source), b, workspace);
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{randomGenes(network, source),
                                                                  randomGenes(network, source)}}) {
                // These networks are sparse: the largest is expected to list about 1,500 entries
                // in all, well below 4,096, so communities are exchanged here and the bound is
                // left to the next test.
                crossAgainstReference(network, x, y, seed, workspace);
            }
        }
    }
}

TEST(CommunityCrossover, CommunitiesBeyondTheBoundStayWhereTheyAre) {
    // Groups of 100 nodes whose links list about 5,000 entries each: a
    // parent holding a whole group offers more than the bound of 4,096.
    GuidedWorkspace workspace;
    RandomSource source(4);
    const Network network = groupedNetwork(400, 100, 50, 2, false, source);
    std::vector<int> groups(400);
    for (int x = 0; x < 400; ++x) {
        groups[x] = x / 100;
    }
    // Even seeds offer a whole group from the first parent: nothing moves.
    // Odd seeds offer small communities only: they are exchanged.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<int> a;
        std::vector<int> b;
        // A node has about 49.5 links inside its group and 0.6 outside, so a whole group lists
        // about 5,000 entries. With 40 random labels a class has about ten nodes and some 500
        // entries, far below the bound.
        encodePartition(network, seed % 2 == 0 ? groups : randomLabels(400, 40, source), a,
                        workspace);
        encodePartition(network, randomLabels(400, 40, source), b, workspace);
        const auto [first, second] = crossAgainstReference(network, a, b, seed, workspace);
        // Above the bound the genes themselves must stay as they were, not just the partition they
        // decode to. Below it at least one gene of the pair must differ.
        EXPECT_EQ(first.genes() == a && second.genes() == b, seed % 2 == 0);
    }
}

TEST(CommunityCrossover, IdenticalParentsKeepTheirPartition) {
    GuidedWorkspace workspace;
    RandomSource source(3);
    const Network network = groupedNetwork(60, 20, 30, 20, false, source);
    const std::vector<int> genes = randomGenes(network, source);
    Individual first = individualOf(genes);
    Individual second = individualOf(genes);
    RandomSource random(9);
    communityCrossover(first, second, network, random, workspace);
    // Partitions are compared rather than genes, because a child may describe the same communities
    // through other links.
    EXPECT_EQ(decodedLabels(first.genes()), decodedLabels(genes));
    EXPECT_EQ(decodedLabels(second.genes()), decodedLabels(genes));
}

TEST(MutualLinks, KeepsLinksListedBothWaysInTheirOrder) {
    //  0 lists 1 and 2; 1 lists 0; 2 lists nothing back; 3 lists 3 (itself)
    //  and 9 (outside the network).
    const Network network({0, 2, 3, 3, 5}, {2, 1, 0, 3, 9});
    // Node 0 lists 2 before 1, but 2 lists nothing, so 1 alone remains. Node 3's link to itself is
    // its own counterpart and stays, while 9 is no node of this network and is dropped. Node 2
    // keeps an empty list, which shows as the repeated offset 2.
    const Network links = mutualLinks(network);
    EXPECT_EQ(links.offsets(), (std::vector<int>{0, 1, 2, 2, 3}));
    EXPECT_EQ(links.neighbourList(), (std::vector<int>{1, 0, 3}));

    // In these networks every link is listed from both ends, so the filter must return them
    // unchanged, down to the order of the entries.
    for (const Network& graph : randomGraphs(4)) {
        const Network same = mutualLinks(graph);
        EXPECT_EQ(same.offsets(), graph.offsets());
        EXPECT_EQ(same.neighbourList(), graph.neighbourList());
    }
}

}  // namespace
}  // namespace commpare
