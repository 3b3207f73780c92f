#pragma once

// Plain computations for checking what a whole run printed, written straight
// from the definitions and sharing nothing with src/: the network as a dense
// matrix, communities as the connected groups of a genome's links, modularity
// from the link shares, NMI from overlap counts.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run_helpers.h"

namespace commpare::e2e {

// Communities as sorted node lists.
using Groups = std::vector<std::vector<int>>;

// printf of one value, for comparing with printed text at its precision.
inline std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The "node<TAB>neighbour" lines of a network file as 0-based pairs, in file
// order.
inline std::vector<std::pair<int, int>> networkPairs(std::string_view fileText) {
    std::vector<std::pair<int, int>> pairs;
    for (const std::string& line : splitLines(fileText)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        pairs.emplace_back(std::atoi(line.c_str()) - 1, std::atoi(line.c_str() + tab + 1) - 1);
    }
    return pairs;
}

// A[v][w] = the number of lines naming the pair (v, w).
inline std::vector<std::vector<double>> denseAdjacency(
    const std::vector<std::pair<int, int>>& pairs, int nodeCount) {
    std::vector<std::vector<double>> a(nodeCount, std::vector<double>(nodeCount, 0.0));
    for (const auto& [v, w] : pairs) {
        a[v][w] += 1.0;
    }
    return a;
}

// The connected groups of the undirected links i - genes[i], each sorted
// ascending, ordered by their smallest node.
inline Groups communitiesOfGenes(const std::vector<int>& genes) {
    const int n = static_cast<int>(genes.size());
    std::vector<std::vector<int>> links(n);
    for (int i = 0; i < n; ++i) {
        links[i].push_back(genes[i]);
        links[genes[i]].push_back(i);
    }
    std::vector<bool> seen(n, false);
    Groups groups;
    for (int start = 0; start < n; ++start) {
        if (seen[start]) {
            continue;
        }
        std::vector<int> group;
        std::queue<int> open;
        open.push(start);
        seen[start] = true;
        while (!open.empty()) {
            const int v = open.front();
            open.pop();
            group.push_back(v);
            for (int w : links[v]) {
                if (!seen[w]) {
                    seen[w] = true;
                    open.push(w);
                }
            }
        }
        std::sort(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    return groups;
}

// Q = sum over communities c of (e_cc - a_c^2): e_cc the share of all
// adjacency entries that join two members of c, a_c the share of all entries
// that start in c.
inline double plainModularity(const std::vector<std::vector<double>>& a, const Groups& groups) {
    double total = 0.0;
    for (const auto& row : a) {
        for (double x : row) {
            total += x;
        }
    }
    double q = 0.0;
    for (const auto& group : groups) {
        double inside = 0.0;
        double degree = 0.0;
        for (int v : group) {
            for (int w : group) {
                inside += a[v][w];
            }
            for (double x : a[v]) {
                degree += x;
            }
        }
        const double share = degree / total;
        q += inside / total - share * share;
    }
    return q;
}

// A reference partition for NMI: its groups (a node may stand in a group more
// than once, or lie outside the network) and its entropy H_A.
struct ReferenceLayout {
    Groups groups;
    double entropy = 0.0;
};

// The ground truth of a "community.txt" text: one group per label in
// ascending label order, nodes 0-based in file order; H_A over N nodes.
inline ReferenceLayout groundTruthLayout(std::string_view fileText, int nodeCount) {
    std::map<int, std::vector<int>> byLabel;
    for (const std::string& line : splitLines(fileText)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            byLabel[std::atoi(line.c_str() + tab + 1)].push_back(std::atoi(line.c_str()) - 1);
        }
    }
    ReferenceLayout layout;
    const double n = nodeCount;
    for (auto& [label, nodes] : byLabel) {
        const double share = static_cast<double>(nodes.size()) / n;
        layout.entropy -= share * std::log(share);
        layout.groups.push_back(std::move(nodes));
    }
    return layout;
}

// The fixed layout {0 .. 63}, {64 .. 127} with its constant entropy ln 2.
inline ReferenceLayout twoHalvesLayout() {
    ReferenceLayout layout;
    layout.groups.assign(2, {});
    for (int v = 0; v < 128; ++v) {
        layout.groups[v / 64].push_back(v);
    }
    layout.entropy = std::log(2.0);
    return layout;
}

// NMI = 2 I / (H_A + H_B) over N nodes: H_B = -sum_j (b_j/N) ln(b_j/N),
// I = sum_i sum_j (n_ij/N) ln(n_ij N / (a_i b_j)) over the pairs with n_ij > 0,
// n_ij counting the entries of A_i that are members of B_j.
inline double plainNmi(const ReferenceLayout& reference, const Groups& decoded, int nodeCount) {
    const double n = nodeCount;
    std::vector<int> groupOf(nodeCount, -1);
    double decodedEntropy = 0.0;
    for (std::size_t j = 0; j < decoded.size(); ++j) {
        for (int v : decoded[j]) {
            groupOf[v] = static_cast<int>(j);
        }
        const double share = static_cast<double>(decoded[j].size()) / n;
        decodedEntropy -= share * std::log(share);
    }
    double information = 0.0;
    for (const auto& group : reference.groups) {
        std::vector<double> overlap(decoded.size(), 0.0);
        for (int v : group) {
            if (v >= 0 && v < nodeCount && groupOf[v] >= 0) {
                overlap[groupOf[v]] += 1.0;
            }
        }
        const double a = static_cast<double>(group.size());
        for (std::size_t j = 0; j < decoded.size(); ++j) {
            if (overlap[j] > 0.0) {
                const double b = static_cast<double>(decoded[j].size());
                information += overlap[j] / n * std::log(overlap[j] * n / (a * b));
            }
        }
    }
    return 2.0 * information / (reference.entropy + decodedEntropy);
}

}  // namespace commpare::e2e
