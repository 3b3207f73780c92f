#include "report/cluster_listing.h"

#include <algorithm>
#include <vector>

namespace commpare {

void writeClusterListing(Individual& individual, std::FILE* out) {
    for (int gene : individual.genes()) {
        std::fprintf(out, "%d ", gene);
    }
    std::fprintf(out, "\n");

    FlatPartition decoded;
    const int communityCount = individual.decodeInto(decoded);
    std::fprintf(
        out, "there are %d clusters, the Q value is %f, the interEdge is %f, intraEdge is %f.\n",
        communityCount, individual.qValue(), individual.firstObjectiveValue(),
        individual.secondObjectiveValue());

    std::vector<int> sorted;
    for (int c = 0; c < communityCount; ++c) {
        const auto members = decoded.community(c);
        sorted.assign(members.begin(), members.end());
        std::sort(sorted.begin(), sorted.end());
        for (int node : sorted) {
            std::fprintf(out, "%d-", node);
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace commpare
