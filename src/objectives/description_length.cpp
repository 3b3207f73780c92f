// Id 9: the description length, in bits, of the network through the block
// structure of the partition:
//   [ k(k+1)/2 ln m + n ln k
//     + sum over c of lnBinom(s_c(s_c - 1)/2, l_cc)
//     + sum over c > j of lnBinom(s_j s_c, l_cj) ] / ln 2,
// with l_cc = E[c][c] / 2 (integer halving), l_cj = E[c][j], m the number of
// adjacency entries (weighted: whole-number weights read as that many
// parallel entries, so E and m are sums of weights) and lnBinom(a, b) = lnF(a) - lnF(a - b) -
// lnF(b). Terms are added community by community, each community's own term first, then its pairs
// with earlier communities in ascending order. A community with more inside edges than node pairs
// (repeated entries, self-references) prints "error" and adds neither its own term nor its earlier
// pairs. ln(x!) of a negative x (more entries between two communities than node pairs) is 0.0; the
// node-pair products are formed in 64 bits. No communities: n ln 0 with n = 0, not a number. Cost:
// O(k + number of community pairs that share an entry), plus the growth of the ln(x!) table; a pair
// without entries adds lnBinom(x, 0) = 0.0 exactly, so it is skipped. The messages have no line
// end, so the run's output holds "Out of Memory" (when the table could not grow) before the
// "error"s.
#include <cmath>
#include <cstdint>

#include "objectives/scores.h"

namespace commpare {

namespace {

double lnBinomial(LogFactorialTable& table, std::int64_t a, std::int64_t b) {
    // a - b < 0 happens with repeated entries between two communities; its
    // ln((a - b)!) is taken as 0.0.
    return table.lnFactorial(a) - table.lnFactorial(a - b) - table.lnFactorial(b);
}

template <typename Counts>
double descriptionLengthOf(const Counts& counts, LogFactorialTable& table, MessageSink& messages) {
    const PartitionStatistics& s = counts.s;
    const std::size_t refusalsBefore = table.refusals();
    const int n = s.nodeCount();
    const int k = s.communityCount();
    const auto m = counts.links();
    const double model = 0.5 * k * (k + 1) * std::log(m) + n * std::log(k);

    double data = 0.0;
    int overfull = 0;
    for (int c = 0; c < k; ++c) {
        const std::int64_t pairs = nodePairsWithin(s.size(c));
        const auto insideEdges = static_cast<std::int64_t>(counts.half(counts.inside(c)));
        if (pairs < insideEdges) {
            ++overfull;
            continue;
        }
        data += lnBinomial(table, pairs, insideEdges);
        for (const PairCount& pair : s.earlierPairs(c)) {
            data +=
                lnBinomial(table, nodePairsBetween(s.size(pair.community), s.size(c)), pair.count);
        }
    }
    const double bits = (data + model) / table.lnFactorial(2);

    // The table grows while the terms ask; the message of a refusal comes
    // first all the same, as the sizing of the table comes before the terms.
    if (table.refusals() != refusalsBefore) {
        messages.put("Out of Memory");
    }
    for (int i = 0; i < overfull; ++i) {
        messages.put("error");
    }
    return bits;
}

}  // namespace

double descriptionLengthScore(ScoreInputs& in) {
    return scoreCounts(in, [&in](const auto& counts) {
        return descriptionLengthOf(counts, in.logFactorials, in.messages);
    });
}

}  // namespace commpare
