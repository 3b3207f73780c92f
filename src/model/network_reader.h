#pragma once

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
