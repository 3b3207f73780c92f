#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/individual.h"
#include "model/message_sink.h"
#include "model/network.h"
#include "objectives/log_factorial_table.h"
#include "objectives/partition_statistics.h"

namespace commpare {

// Everything an objective reads and may write while it scores one candidate.
struct ScoreInputs {
    const PartitionStatistics& statistics;
    const Network& network;
    LogFactorialTable& logFactorials;  // id 9
    MessageSink& messages;             // id 9's "error" and "Out of Memory"
};

// An objective computed from the statistics of a decoded candidate.
using Score = double (*)(ScoreInputs&);

// Cut and density (ids 1, 2, 3, 4, 11).
double conductanceScore(ScoreInputs& in);
double edgeExpansionScore(ScoreInputs& in);
double cutRatioScore(ScoreInputs& in);
double normalizedCutScore(ScoreInputs& in);
double internalDensityScore(ScoreInputs& in);

// Out-degree fractions and community score (ids 5, 6, 7, 10).
double averageOdfScore(ScoreInputs& in);
double maxOdfScore(ScoreInputs& in);
double flakeOdfScore(ScoreInputs& in);
double communityScoreComplementScore(ScoreInputs& in);

// Modularity and its two halves (ids 8, 16, 17).
double modularityComplementScore(ScoreInputs& in);
double interEdgeFractionScore(ScoreInputs& in);
double degreeShareSquaresScore(ScoreInputs& in);

// Description length (id 9); needs the earlier pairs of every row.
double descriptionLengthScore(ScoreInputs& in);

// Node pairs of a community of s nodes, s(s - 1) / 2, and the node pairs
// s_j * s_c between two communities, both in 64 bits: the products pass 2^31
// from 46,342 members on.
inline std::int64_t nodePairsWithin(int s) {
    return static_cast<std::int64_t>(s) * (s - 1) / 2;
}
inline std::int64_t nodePairsBetween(int sj, int sc) {
    return static_cast<std::int64_t>(sj) * sc;
}

}  // namespace commpare
