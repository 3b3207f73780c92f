// Objectives built from each member's own neighbour list: in(v) entries in
// its community, out(v) = deg(v) - in(v) outside. Per-community sums run over
// the members in decoding order, and the communities in order from 0.0. Each
// costs O(n) on the statistics.
#include "objectives/scores.h"

namespace commpare {

namespace {

int outsideEntries(const ScoreInputs& in, int v) {
    return in.network.degree(v) - in.statistics.insideEntries(v);
}

// out(v) / deg(v); 0 for a node without links, none of which leaves its
// community.
double outsideFraction(const ScoreInputs& in, int v) {
    const int degree = in.network.degree(v);
    return degree == 0 ? 0.0 : static_cast<double>(outsideEntries(in, v)) / degree;
}

}  // namespace

// Id 5: sum over communities of the mean of out(v) / deg(v) over its
// members. A member of degree 0 adds 0.
double averageOdfScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        double fractions = 0.0;
        for (int v : s.members(c)) {
            fractions += outsideFraction(in, v);
        }
        sum += fractions / s.size(c);
    }
    return sum;
}

// Id 6: sum over communities of the largest out(v) / deg(v) of a member,
// starting from 0.0; a member of degree 0 counts 0.
double maxOdfScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        double largest = 0.0;
        for (int v : s.members(c)) {
            const double fraction = outsideFraction(in, v);
            if (fraction > largest) {
                largest = fraction;
            }
        }
        sum += largest;
    }
    return sum;
}

// Id 7: sum over communities of the share of members with in(v) < deg(v) / 2,
// the halving in integers (degree 3 needs in(v) = 0; degree 1 never counts).
double flakeOdfScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        int count = 0;
        for (int v : s.members(c)) {
            if (s.insideEntries(v) < in.network.degree(v) / 2) {
                ++count;
            }
        }
        sum += static_cast<double>(count) / s.size(c);
    }
    return sum;
}

// Id 10: 1 - CS, with the community score of exponent 2
//   CS = sum over c of (mean over members of (in(v) / s_c)^2) * (E[c][c] / 2),
// the halving in integers. All singletons give 1.0; below zero whenever
// CS > 1.
double communityScoreComplementScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    double score = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        const int size = s.size(c);
        double squares = 0.0;
        for (int v : s.members(c)) {
            const double share = static_cast<double>(s.insideEntries(v)) / size;
            squares += share * share;
        }
        const int insideEdges = s.inside(c) / 2;
        score += squares / size * insideEdges;
    }
    return 1.0 - score;
}

}  // namespace commpare
