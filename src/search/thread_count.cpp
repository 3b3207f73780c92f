/*
 * Resolves a thread request to a positive count: a positive request is returned as given, and
 * kMaxThreads bounds the detected hardware count.
 */
#include "search/thread_count.h"

#include <algorithm>
#include <thread>

namespace commpare {

int resolveThreadCount(int requested) {
    if (requested > 0) {
        return requested;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMaxThreads));
}

}  // namespace commpare
