#pragma once

// Plain computations written straight from the definitions of the measures,
// for checking the fast code: overlaps by comparing every pair of members,
// sums in the order the definitions give, nothing shared with src/measures.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/individual.h"
#include "model/network.h"

namespace commpare::testing {

inline Individual individualOf(const std::vector<int>& genes) {
    Individual individual;
    for (int g : genes) {
        individual.appendGene(g);
    }
    return individual;
}

// A network of `nodeCount` nodes without edges: the measures use only its size.
inline Network networkOfSize(int nodeCount) {
    return Network(std::vector<int>(static_cast<std::size_t>(nodeCount) + 1, 0), {});
}

// Genes that decode into consecutive blocks of the given sizes (each block a
// cycle); nodes after the blocks, up to n, link to themselves.
inline std::vector<int> genesForBlocks(const std::vector<int>& sizes, int n) {
    std::vector<int> genes(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        genes[v] = v;
    }
    int start = 0;
    for (int size : sizes) {
        for (int k = 0; k < size; ++k) {
            genes[start + k] = start + (k + 1) % size;
        }
        start += size;
    }
    return genes;
}

inline std::uint64_t bitsOf(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

struct ReferenceNmiParts {
    double information = 0.0;
    double referenceEntropy = 0.0;
    double decodedEntropy = 0.0;
    double nmi() const { return 2 * information / (referenceEntropy + decodedEntropy); }
};

inline double decodedEntropyOf(const Partition& b, int nodeCount) {
    const double n = nodeCount;
    double h = 0.0;
    for (const Community& bj : b) {
        h = h - (bj.size() / n) * std::log(bj.size() / n);
    }
    return h;
}

// One term of I, with n_ij N and a_i b_j as exact 64-bit products.
inline double informationTerm(std::int64_t nij, std::int64_t ai, std::int64_t bj, int nodeCount) {
    const double n = nodeCount;
    return (nij / n) *
           std::log(static_cast<double>(nij * nodeCount) / static_cast<double>(ai * bj));
}

// NMI against a reference partition, every overlap counted member by member.
inline ReferenceNmiParts referenceNmiAgainst(Individual individual, int nodeCount,
                                             const Partition& a) {
    const Partition b = individual.decode();
    const double n = nodeCount;
    ReferenceNmiParts parts;
    parts.decodedEntropy = decodedEntropyOf(b, nodeCount);
    for (const Community& ai : a) {
        parts.referenceEntropy = parts.referenceEntropy - (ai.size() / n) * std::log(ai.size() / n);
    }
    for (const Community& ai : a) {
        for (const Community& bj : b) {
            std::int64_t nij = 0;
            for (int x : ai.members) {
                for (int y : bj.members) {
                    if (x == y) {
                        ++nij;
                    }
                }
            }
            if (nij > 0) {
                parts.information += informationTerm(nij, ai.size(), bj.size(), nodeCount);
            }
        }
    }
    return parts;
}

// A fixed layout: closed index ranges with their constant sizes, and the
// shares whose -p ln p make up its entropy.
struct Layout {
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> sizes;
    std::vector<double> shares;
};

inline const Layout kTwoHalves{{{0, 63}, {64, 127}}, {64, 64}, {0.5, 0.5}};
inline const Layout kSmallLarge{{{0, 31}, {32, 127}}, {32, 96}, {32 / 128.0, 96 / 128.0}};
inline const Layout kFourQuarters{
    {{0, 31}, {32, 63}, {64, 95}, {96, 127}}, {32, 32, 32, 32}, {0.25, 0.25, 0.25, 0.25}};

inline ReferenceNmiParts referenceNmiLayout(Individual individual, int nodeCount,
                                            const Layout& layout) {
    const Partition b = individual.decode();
    ReferenceNmiParts parts;
    parts.decodedEntropy = decodedEntropyOf(b, nodeCount);
    for (double p : layout.shares) {
        parts.referenceEntropy = parts.referenceEntropy - p * std::log(p);
    }
    for (std::size_t i = 0; i < layout.ranges.size(); ++i) {
        const auto [low, high] = layout.ranges[i];
        for (const Community& bj : b) {
            std::int64_t nij = 0;
            for (int y : bj.members) {
                if (y >= low && y <= high) {
                    ++nij;
                }
            }
            if (nij > 0) {
                parts.information += informationTerm(nij, layout.sizes[i], bj.size(), nodeCount);
            }
        }
    }
    return parts;
}

inline double referenceCnAve(Individual individual) {
    const Partition b = individual.decode();
    int total = 0;
    for (const Community& bj : b) {
        total += bj.size();
    }
    const int k = static_cast<int>(b.size());
    return static_cast<double>(total) / k;
}

inline double referenceCnDiff(Individual individual) {
    const double average = referenceCnAve(individual);
    const Partition b = individual.decode();
    double sum = 0.0;
    for (const Community& bj : b) {
        sum += (bj.size() - average) * (bj.size() - average);
    }
    const int k = static_cast<int>(b.size());
    return std::sqrt(sum / k);
}

}  // namespace commpare::testing
