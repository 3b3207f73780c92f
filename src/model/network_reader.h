#pragma once

#include <cstdio>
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

// The reader's console lines: the adjacency-entry count, the node count, one
// "node pair" line per entry (0-based) and "this is the end!" without a line
// end. The three Chinese labels are written as GBK bytes when `gbk` is set and
// as UTF-8 otherwise.
void printNetworkListing(const Network& network, std::FILE* out, bool gbk);

// True when the locale the environment names (LC_ALL, else LC_CTYPE, else
// LANG) has a GBK, GB2312, GB18030 or CP936 codeset. Reads the variables only;
// the process locale is left alone.
bool consoleWantsGbk();
bool codesetIsGbk(std::string_view localeName);

}  // namespace commpare
