#pragma once

#include <cstdio>

#include "model/individual.h"

namespace commpare {

// Writes a candidate so that a reader can take it apart again:
//   the genes, each as "%d ", then "\n";
//   "there are %d clusters, the Q value is %f, the interEdge is %f, intraEdge
//   is %f.\n" with the community count, qValue and the two objective values;
//   one line per community in decoding order, its members ascending, each
//   followed by "-".
// Decodes the Individual (refreshes its labels only). O(n log n).
void writeClusterListing(Individual& individual, std::FILE* out);

}  // namespace commpare
