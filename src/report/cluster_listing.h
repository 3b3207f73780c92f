#pragma once

#include <cstdio>

#include "search/run_result.h"

namespace commpare {

// Writes a member so that a reader can take it apart again:
//   the genes, each as "%d ", then "\n";
//   "there are %d clusters, the Q value is %f, the interEdge is %f, intraEdge
//   is %f.\n" with the community count, Q and the two rescaled values;
//   one line per community in decoding order, its members ascending, each
//   followed by "-".
// The communities come from the membership: nodes bucketed by community in
// ascending order are already sorted. O(n).
void writeClusterListing(const FrontMember& member, std::FILE* out);

}  // namespace commpare
