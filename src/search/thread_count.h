#pragma once

#include <string_view>

namespace commpare {

// The most threads a run takes; more would only add idle workers.
inline constexpr int kMaxThreads = 1024;

// A thread count written as text (--threads, COMMPARE_THREADS, ...): digits
// only, a whole number from 1 to kMaxThreads. Anything else throws InputError
// "<what>: expected a whole number of threads from 1 to 1024, got '<text>'".
int parseThreadCount(std::string_view text, std::string_view what);

// The number of threads a run uses: `requested` when positive, otherwise the
// machine's hardware threads, at most kMaxThreads (1 when the machine does
// not say).
int resolveThreadCount(int requested);

}  // namespace commpare
