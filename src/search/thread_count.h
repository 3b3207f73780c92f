#pragma once

namespace commpare {

// The most threads a run takes; more would only add idle workers.
inline constexpr int kMaxThreads = 1024;

// The number of threads a run uses: `requested` when positive, otherwise the
// machine's hardware threads, at most kMaxThreads (1 when the machine does
// not say).
int resolveThreadCount(int requested);

}  // namespace commpare
