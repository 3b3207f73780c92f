// Id 9: the description length, in bits, of the network through the block
// structure of the partition:
//   [ k(k+1)/2 ln m + n ln k
//     + sum over c of lnBinom(s_c(s_c - 1)/2, l_cc)
//     + sum over c > j of lnBinom(s_j s_c, l_cj) ] / ln 2,
// with l_cc = E[c][c] / 2 (integer halving), l_cj = E[c][j], m the number of
// adjacency entries and lnBinom(a, b) = lnF(a) - lnF(a - b) - lnF(b). Terms
// are added community by community, each community's own term first, then its
// pairs with earlier communities in ascending order. A community with more
// inside edges than node pairs (repeated entries, self-references) prints
// "error" and adds neither its own term nor its earlier pairs.
// Cost: O(k + number of community pairs that share an entry), plus the growth
// of the ln(x!) table; a pair without entries adds lnBinom(x, 0) = 0.0 exactly,
// so it is skipped.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "objectives/scores.h"

namespace commpare {

namespace {

double lnBinomial(const LogFactorialTable& table, std::int64_t a, std::int64_t b) {
    // a - b < 0 happens with repeated entries between two communities; its
    // ln((a - b)!) is taken as 0.0.
    return table.lnFactorial(a) - table.lnFactorial(a - b) - table.lnFactorial(b);
}

// The largest argument of ln(x!) that the data part asks for.
std::int64_t largestArgument(const PartitionStatistics& s) {
    std::int64_t largest = 2;  // ln 2 = ln(2!) converts the result to bits
    for (int c = 0; c < s.communityCount(); ++c) {
        largest = std::max(largest, nodePairsWithin(s.size(c)));
        for (const PairCount& pair : s.earlierPairs(c)) {
            largest = std::max(largest, nodePairsBetween(s.size(pair.community), s.size(c)));
        }
    }
    return largest;
}

}  // namespace

double descriptionLengthScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    LogFactorialTable& table = in.logFactorials;
    if (!table.extendTo(largestArgument(s))) {
        std::fputs("Out of Memory", in.messages);
    }
    const int n = s.nodeCount();
    const int k = s.communityCount();
    const int m = in.network.edgeCount();
    const double model = 0.5 * k * (k + 1) * std::log(m) + n * std::log(k);

    double data = 0.0;
    for (int c = 0; c < k; ++c) {
        const std::int64_t pairs = nodePairsWithin(s.size(c));
        const std::int64_t insideEdges = s.inside(c) / 2;
        if (pairs < insideEdges) {
            std::fputs("error", in.messages);
            continue;
        }
        data += lnBinomial(table, pairs, insideEdges);
        for (const PairCount& pair : s.earlierPairs(c)) {
            data +=
                lnBinomial(table, nodePairsBetween(s.size(pair.community), s.size(c)), pair.count);
        }
    }
    return (data + model) / table.lnFactorial(2);
}

}  // namespace commpare
