/*
 * Checks the complete text of a cluster listing, byte for byte, against a table of cases. Each
 * case's genes are decoded into community labels and a count, joined with the case's own objective
 * values in a FrontMember, and written to a memory stream.
 */
#include "report/cluster_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/individual.h"

namespace commpare {
namespace {

std::string listingOf(const FrontMember& member) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    writeClusterListing(member, out);
    // buffer and size are final only once the stream is closed; the buffer then belongs to the
    // caller.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// q, first and second are free numbers, not computed from genes; they show which value lands where
// and its six decimals.
struct ListingCase {
    const char* what;
    std::vector<int> genes;
    double q;
    double first;
    double second;
    const char* expected;
};

// Gene i links node i to node genes[i], and linked nodes share a community: {1, 0, 3, 2, 2} links
// 0-1, 2-3 and 4-2, giving {0, 1} and {2, 3, 4}.
const ListingCase kListingCases[] = {
    {"one community walked as 0, 2, 1 is listed sorted",
     {2, 0, 1},
     0.25,
     0.5,
     1.5,
     "2 0 1 \n"
     "there are 1 clusters, the Q value is 0.250000, the interEdge is 0.500000, intraEdge is "
     "1.500000.\n"
     "0-1-2-\n"},
    {"two communities in order of their smallest node",
     {1, 0, 3, 2, 2},
     0.4,
     -0.125,
     1234.5,
     "1 0 3 2 2 \n"
     "there are 2 clusters, the Q value is 0.400000, the interEdge is -0.125000, intraEdge is "
     "1234.500000.\n"
     "0-1-\n"
     "2-3-4-\n"},
    {"a self-linked node no one reaches stands alone; a later joiner is sorted in",
     {1, 1, 2, 1},
     0.0,
     0.0,
     0.0,
     "1 1 2 1 \n"
     "there are 2 clusters, the Q value is 0.000000, the interEdge is 0.000000, intraEdge is "
     "0.000000.\n"
     "0-1-3-\n"
     "2-\n"},
    {"members joined in reverse walk order come out ascending",
     {3, 3, 1, 0},
     1.0,
     2.0,
     3.0,
     "3 3 1 0 \n"
     "there are 1 clusters, the Q value is 1.000000, the interEdge is 2.000000, intraEdge is "
     "3.000000.\n"
     "0-1-2-3-\n"},
    {"no genes",
     {},
     0.0,
     0.0,
     0.0,
     "\n"
     "there are 0 clusters, the Q value is 0.000000, the interEdge is 0.000000, intraEdge is "
     "0.000000.\n"},
};

TEST(ClusterListing, WritesGenesSummaryAndSortedCommunities) {
    for (const ListingCase& c : kListingCases) {
        Individual individual;
        for (int g : c.genes) {
            individual.appendGene(g);
        }
        FrontMember member;
        member.genes = c.genes;
        member.q = c.q;
        // The order matters: the first value is expected after "interEdge", the second after
        // "intraEdge".
        member.rescaled = {c.first, c.second};
        member.communityCount = individual.countCommunities();
        member.membership = decodeGenes(individual.genes()).labels;
        EXPECT_EQ(listingOf(member), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace commpare
