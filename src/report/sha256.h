#pragma once

#include <string>
#include <string_view>

namespace commpare {

// The SHA-256 digest of `bytes` (FIPS 180-4) as 64 lower-case hex digits.
// The JSON records it for the results text beside it, so that a reader can
// tell whether the two files come from one run.
std::string sha256Hex(std::string_view bytes);

}  // namespace commpare
