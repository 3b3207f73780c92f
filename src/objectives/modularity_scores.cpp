// Modularity Q = sum over c of (e_cc - a_c * a_c), with e_cc = E[c][c] / T and
// a_c = vol_c / T the degree share of c (the row sum of E[c][d] over T, taken
// as one correctly rounded quotient of the integer row sum), and its two
// halves: I = sum of e_cc and S = sum of a_c * a_c, so Q = I - S. Weighted,
// E[c][c], vol_c and T are sums of weights: the weighted modularity. Sums run
// in community order; each costs O(k) on the statistics. No communities: Q =
// I = S = 0. With no adjacency entries (T = 0) every share is 0 / 0 and so are
// the sums.
#include "objectives/scores.h"

namespace commpare {

namespace {

struct ModularitySums {
    double q = 0.0;
    double inside = 0.0;
    double squares = 0.0;
};

template <typename Counts>
ModularitySums modularitySums(const Counts& counts) {
    const PartitionStatistics& s = counts.s;
    const double total = counts.total();
    ModularitySums sums;
    for (int c = 0; c < s.communityCount(); ++c) {
        const double insideShare = counts.inside(c) / total;
        const double share = counts.volume(c) / total;
        sums.q += insideShare - share * share;
        sums.inside += insideShare;
        sums.squares += share * share;
    }
    return sums;
}

}  // namespace

// Id 8: 1 - Q.
double modularityComplementScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) { return 1.0 - modularitySums(counts).q; });
}

// Id 16: 1 - I, the share of adjacency entries between communities.
double interEdgeFractionScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) { return 1.0 - modularitySums(counts).inside; });
}

// Id 17: S, the sum of the squared degree shares.
double degreeShareSquaresScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) { return modularitySums(counts).squares; });
}

}  // namespace commpare
