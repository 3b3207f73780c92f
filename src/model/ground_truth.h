#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/individual.h"

namespace commpare {

// Reads a known community assignment ("community.txt"): one "node<TAB>label"
// line per node, the node 1-based. Both fields are read as atoi reads them (0
// when there is no number, clamped into the range of int when too large); the
// node index is the node minus 1, kept even when it lies outside the network.
// Lines may be of any length and come in any order; a node listed twice stands
// twice. Lines holding only white space are skipped; any other line without a
// tab is skipped with a warning "<file>:<line>: ..." added to `warnings` (none
// when `warnings` is null); a warning is one line without its prefix and line
// end, for the caller to print.
//
// Returns one Community per distinct label, in ascending order of label, each
// holding its nodes in file order. A file that cannot be read gives an empty
// Partition, with a warning naming the file when `warnMissing` is set.
Partition readGroundTruth(const std::string& fileName, std::vector<std::string>* warnings,
                          bool warnMissing = true);

}  // namespace commpare

namespace commpare {

// A warning when the ground truth does not give exactly one label to each of
// the nodes 1 .. nodeCount: the counts of nodes missing, listed more than
// once and outside 1 .. nodeCount, each with its first example. Nothing for
// an empty ground truth (the reader has warned about the file). O(n + listed).
std::optional<std::string> groundTruthCoverage(const Partition& truth, int nodeCount,
                                               const std::string& fileName);

}  // namespace commpare
