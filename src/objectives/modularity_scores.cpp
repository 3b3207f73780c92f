// Modularity Q = sum over c of (e_cc - a_c * a_c), with e_cc = E[c][c] / T and
// a_c = vol_c / T the degree share of c (the row sum of E[c][d] over T, taken
// as one correctly rounded quotient of the integer row sum), and its two
// halves: I = sum of e_cc and S = sum of a_c * a_c, so Q = I - S. Sums run in
// community order; each costs O(k) on the statistics. No communities: Q = I =
// S = 0. With no adjacency entries (T = 0) every share is 0 / 0 and so are
// the sums.
#include "objectives/scores.h"

namespace commpare {

namespace {

struct ModularitySums {
    double q = 0.0;
    double inside = 0.0;
    double squares = 0.0;
};

ModularitySums modularitySums(const PartitionStatistics& s) {
    const double total = s.entryTotal();
    ModularitySums sums;
    for (int c = 0; c < s.communityCount(); ++c) {
        const double insideShare = s.inside(c) / total;
        const double share = s.volume(c) / total;
        sums.q += insideShare - share * share;
        sums.inside += insideShare;
        sums.squares += share * share;
    }
    return sums;
}

}  // namespace

// Id 8: 1 - Q.
double modularityComplementScore(ScoreInputs& in) {
    return 1.0 - modularitySums(in.statistics).q;
}

// Id 16: 1 - I, the share of adjacency entries between communities.
double interEdgeFractionScore(ScoreInputs& in) {
    return 1.0 - modularitySums(in.statistics).inside;
}

// Id 17: S, the sum of the squared degree shares.
double degreeShareSquaresScore(ScoreInputs& in) {
    return modularitySums(in.statistics).squares;
}

}  // namespace commpare
