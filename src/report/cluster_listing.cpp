/*
 * Prints one solution as text: its genes, a summary line, then its communities, grouped from the
 * membership without a comparison sort.
 */
#include "report/cluster_listing.h"

#include <vector>

namespace commpare {

void writeClusterListing(const FrontMember& member, std::FILE* out) {
    for (int gene : member.genes) {
        std::fprintf(out, "%d ", gene);
    }
    std::fprintf(out, "\n");
    std::fprintf(
        out, "there are %d clusters, the Q value is %f, the interEdge is %f, intraEdge is %f.\n",
        member.communityCount, member.q, member.rescaled.first, member.rescaled.second);

    // Counting sort of the nodes by community; scanning nodes in ascending
    // order leaves each community's members ascending.
    const int k = member.communityCount;
    // Labels must lie in 0 to k - 1, as they are used as subscripts. Membership 1, 0, 1 gives
    // starts 0, 1, 3 and the lines "1-" and "0-2-".
    std::vector<int> start(static_cast<std::size_t>(k) + 1, 0);
    for (int label : member.membership) {
        ++start[label + 1];
    }
    for (int c = 0; c < k; ++c) {
        start[c + 1] += start[c];
    }
    std::vector<int> nodes(member.membership.size());
    // A separate copy advances, so start still bounds the communities when printing.
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int v = 0; v < static_cast<int>(member.membership.size()); ++v) {
        nodes[next[member.membership[v]]++] = v;
    }
    for (int c = 0; c < k; ++c) {
        for (int i = start[c]; i < start[c + 1]; ++i) {
            std::fprintf(out, "%d-", nodes[i]);
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace commpare
