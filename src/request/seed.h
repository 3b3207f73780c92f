#pragma once

#include <cstdint>
#include <optional>

namespace commpare {

// The seed of a run: the text of COMMPARE_SEED when it is set (decimal 0 ..
// 4294967295, anything else throws InputError), otherwise a mix of the
// calendar time, the process id and a high-resolution clock.
std::uint32_t chooseSeed(const char* seedVariable);
std::optional<std::uint32_t> parseSeed(const char* text);

}  // namespace commpare
