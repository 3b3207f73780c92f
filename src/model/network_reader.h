#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/network.h"

namespace commpare {

// Builds a Network from the text of a network file: one "node<TAB>neighbour"
// pair per line, 1-based, grouped by node in the order 1, 2, 3, ... Each field
// is read as atoi reads it; what follows the digits (a weight after a second
// tab, a carriage return) is ignored. Self-loops and repeated pairs are kept.
// Blank lines are accepted only at the end of the file. Any other fault throws
// InputError "<file>:<line>: <problem>".
Network parseNetwork(std::string_view text, const std::string& fileName);

// Reads the file and parses it as above; an unreadable file throws InputError.
Network readNetwork(const std::string& fileName);

}  // namespace commpare

namespace commpare {

// A warning when the adjacency is not symmetric: some node u lists v more
// often than v lists u. Every objective counts an edge from both of its ends,
// so a file that lists edges one way gives wrong values. Names the count of
// entries without a reverse entry and the first of them with its line. O(T).
std::optional<std::string> asymmetryWarning(const Network& network, const std::string& fileName);

}  // namespace commpare
