#pragma once

#include <string_view>

#include "search/search_settings.h"

namespace commpare {

// A thread count written as text (--threads, COMMPARE_THREADS, ...): digits
// only, a whole number from 1 to kMaxThreads. Anything else throws InputError
// "<what>: expected a whole number of threads from 1 to 1024, got '<text>'".
int parseThreadCount(std::string_view text, std::string_view what);

// "design" or "guided"; anything else throws InputError
// "<what>: expected design or guided, got '<text>'".
SearchKind parseSearchKind(std::string_view text, std::string_view what);

}  // namespace commpare
