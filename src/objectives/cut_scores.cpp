// Objectives that score each community by how its adjacency entries divide
// between inside (E[c][c]) and outside (cut_c), summed over the communities
// in order from 0.0. The constants added to numerators and denominators keep
// every denominator away from zero. Each costs O(k) on the statistics.
#include <algorithm>
#include <cstdint>

#include "objectives/scores.h"

namespace commpare {

// Id 1: sum of (cut_c + 0.01) / (min(vol_c, T - vol_c) + 0.001). A community
// without adjacency entries adds 0.01 / 0.001 = 10.
double conductanceScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    const int total = s.entryTotal();
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        const int volume = s.volume(c);
        sum += (s.cut(c) + 0.01) / (std::min(volume, total - volume) + 0.001);
    }
    return sum;
}

// Id 2: sum of (cut_c + 0.01) / (min(s_c, n - s_c) + 0.0001). One community
// holding every node gives 100.
double edgeExpansionScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    const int n = s.nodeCount();
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        const int size = s.size(c);
        sum += (s.cut(c) + 0.01) / (std::min(size, n - size) + 0.0001);
    }
    return sum;
}

// Id 3: sum of (cut_c + 0.01) / (s_c * (n + 0.0001 - s_c)). One community
// holding every node gives 100 / n.
double cutRatioScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    const int n = s.nodeCount();
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        const int size = s.size(c);
        sum += (s.cut(c) + 0.01) / (size * (n + 0.0001 - size));
    }
    return sum;
}

// Id 4: sum of (cut_c + 0.01) / (T - E[c][c] + cut_c + 0.0001) + cut_c / vol_c,
// the two quotients added together before they join the sum. A community
// without adjacency entries (vol_c = 0) adds no term.
double normalizedCutScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    const std::int64_t total = s.entryTotal();
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        const int inside = s.inside(c);
        const int cut = s.cut(c);
        if (inside + cut == 0) {
            continue;
        }
        const double term = (cut + 0.01) / (static_cast<double>(total - inside + cut) + 0.0001) +
                            static_cast<double>(cut) / (inside + cut);
        sum += term;
    }
    return sum;
}

// Id 11: sum of 1 - E[c][c] / (s_c (s_c - 1)), the unlinked share of each
// community's ordered node pairs; a single-node community adds exactly 1.
// Costs O(k).
double internalDensityScore(ScoreInputs& in) {
    const PartitionStatistics& s = in.statistics;
    double sum = 0.0;
    for (int c = 0; c < s.communityCount(); ++c) {
        const std::int64_t size = s.size(c);
        if (size == 1) {
            sum += 1.0;
        } else {
            const std::int64_t orderedPairs = size * (size - 1);
            sum += 1.0 - static_cast<double>(s.inside(c)) / static_cast<double>(orderedPairs);
        }
    }
    return sum;
}

}  // namespace commpare
