// Objectives that score each community by how its adjacency entries divide
// between inside (E[c][c]) and outside (cut_c), summed over the communities
// in order from 0.0. The constants added to numerators and denominators keep
// every denominator away from zero. Weighted, E[c][c], cut_c, vol_c and T are
// sums of weights; s_c and n stay node counts. Each costs O(k) on the
// statistics.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "objectives/scores.h"

namespace commpare {

// Id 1: sum of (cut_c + 0.01) / (min(vol_c, T - vol_c) + 0.001). A community
// without adjacency entries adds 0.01 / 0.001 = 10.
double conductanceScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) {
        const PartitionStatistics& s = counts.s;
        const auto total = counts.total();
        double sum = 0.0;
        for (int c = 0; c < s.communityCount(); ++c) {
            const auto volume = counts.volume(c);
            sum += (counts.cut(c) + 0.01) / (std::min(volume, total - volume) + 0.001);
        }
        return sum;
    });
}

// Id 2: sum of (cut_c + 0.01) / (min(s_c, n - s_c) + 0.0001). One community
// holding every node gives 100.
double edgeExpansionScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) {
        const PartitionStatistics& s = counts.s;
        const int n = s.nodeCount();
        double sum = 0.0;
        for (int c = 0; c < s.communityCount(); ++c) {
            const int size = s.size(c);
            sum += (counts.cut(c) + 0.01) / (std::min(size, n - size) + 0.0001);
        }
        return sum;
    });
}

// Id 3: sum of (cut_c + 0.01) / (s_c * (n + 0.0001 - s_c)). One community
// holding every node gives 100 / n.
double cutRatioScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) {
        const PartitionStatistics& s = counts.s;
        const int n = s.nodeCount();
        double sum = 0.0;
        for (int c = 0; c < s.communityCount(); ++c) {
            const int size = s.size(c);
            sum += (counts.cut(c) + 0.01) / (size * (n + 0.0001 - size));
        }
        return sum;
    });
}

// Id 4: sum of (cut_c + 0.01) / (T - E[c][c] + cut_c + 0.0001) + cut_c / vol_c,
// the two quotients added together before they join the sum; T - E[c][c] +
// cut_c is formed exactly from the counts, from the left in weights. A
// community without adjacency entries (vol_c = 0) adds no term.
double normalizedCutScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) {
        using Value = typename std::decay_t<decltype(counts)>::Value;
        using Wide = std::conditional_t<std::is_integral_v<Value>, std::int64_t, double>;
        const PartitionStatistics& s = counts.s;
        const Wide total = counts.total();
        double sum = 0.0;
        for (int c = 0; c < s.communityCount(); ++c) {
            const Value inside = counts.inside(c);
            const Value cut = counts.cut(c);
            if (inside + cut == 0) {
                continue;
            }
            const double term =
                (cut + 0.01) / (static_cast<double>(total - inside + cut) + 0.0001) +
                static_cast<double>(cut) / (inside + cut);
            sum += term;
        }
        return sum;
    });
}

// Id 11: sum of 1 - E[c][c] / (s_c (s_c - 1)), the unlinked share of each
// community's ordered node pairs; a single-node community adds exactly 1.
// Weighted, the inside weight over the ordered pairs. Costs O(k).
double internalDensityScore(ScoreInputs& in) {
    return scoreCounts(in, [](const auto& counts) {
        const PartitionStatistics& s = counts.s;
        double sum = 0.0;
        for (int c = 0; c < s.communityCount(); ++c) {
            const std::int64_t size = s.size(c);
            if (size == 1) {
                sum += 1.0;
            } else {
                const std::int64_t orderedPairs = size * (size - 1);
                sum +=
                    1.0 - static_cast<double>(counts.inside(c)) / static_cast<double>(orderedPairs);
            }
        }
        return sum;
    });
}

}  // namespace commpare
