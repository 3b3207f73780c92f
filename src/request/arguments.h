#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "request/run_request.h"

namespace commpare {

inline constexpr int kArgumentCount = 13;

// Integer text read as a 32-bit strtoul reads it in base 10: leading white
// space, an optional sign (a minus negates modulo 2^32), digits up to the first
// other character, 0 without digits, and 4294967295 for anything beyond the
// unsigned 32-bit range. The 32-bit result is taken as a signed int.
int convertInteger(const char* text);

// The same conversion, with what a careful reader wants to know of the text:
// whether it is wholly a number (white space and a sign before the digits,
// nothing after them) and whether that number fits a 32-bit int as written.
struct IntegerArgument {
    int value = 0;
    bool whole = false;
    bool inRange = false;
};
IntegerArgument readIntegerArgument(const char* text);
// Real text as strtod reads it, 0.0 without a number.
double convertReal(const char* text);

// The request of argv[1..13], their text kept for the checks; the caller
// has checked the count. Options and environment are left as they are.
RunRequest convertArguments(const char* const* arguments);

// networkFile + "_" + first + "_" + second + "_result.txt".
std::string resultFileName(const std::string& networkFile, ObjectiveId first, ObjectiveId second);

}  // namespace commpare
