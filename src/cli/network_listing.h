#pragma once

#include <cstdio>
#include <string_view>

#include "model/network.h"

namespace commpare {

// The console lines of a loaded network: the adjacency-entry count, the node
// count, one "node pair" line per entry (0-based) and "this is the end!"
// without a line end. The three Chinese labels are written as GBK bytes when
// `gbk` is set and as UTF-8 otherwise.
void printNetworkListing(const Network& network, std::FILE* out, bool gbk);

// True when the locale the environment names (LC_ALL, else LC_CTYPE, else
// LANG) has a GBK, GB2312, GB18030 or CP936 codeset. Reads the variables only;
// the process locale is left alone.
bool consoleWantsGbk();
bool codesetIsGbk(std::string_view localeName);

}  // namespace commpare
