#include "request/seed.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

#include "model/input_error.h"
#include "model/text_fields.h"
#include "request/option_values.h"

namespace commpare {

std::optional<std::uint32_t> parseSeed(const char* text) {
    const std::string_view view(text);
    const DigitRun digits = scanDigits(view, 0xFFFFFFFFull);
    if (digits.length == 0 || digits.length != view.size() || digits.saturated) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(digits.value);
}

std::uint32_t chooseSeed(const char* seedVariable) {
    if (seedVariable != nullptr) {
        if (auto seed = parseSeed(seedVariable)) {
            return *seed;
        }
        throw InputError(seedRefusal("COMMPARE_SEED", excerpt(seedVariable)));
    }
    // Runs started in the same second (a sweep launching many at once) must not
    // repeat each other, so the time is mixed with the process id and a fine
    // clock through a splitmix64 finaliser.
    std::uint64_t x = static_cast<std::uint64_t>(std::time(nullptr));
    x ^= static_cast<std::uint64_t>(::getpid()) << 32;
    x ^= static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<std::uint32_t>(x ^ (x >> 32));
}

}  // namespace commpare
