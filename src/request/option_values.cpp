#include "request/option_values.h"

#include <string>

#include "model/input_error.h"
#include "model/text_fields.h"
#include "search/thread_count.h"

namespace commpare {

int parseThreadCount(std::string_view text, std::string_view what) {
    // Digits alone: no white space of any kind, no sign.
    const DigitRun digits = scanDigits(text, 0xFFFFFFFFull);
    if (digits.length == 0 || digits.length != text.size() || digits.saturated ||
        digits.value < 1 || digits.value > static_cast<unsigned>(kMaxThreads)) {
        throw InputError(std::string(what) + ": expected a whole number of threads from 1 to " +
                         std::to_string(kMaxThreads) + ", got '" + excerpt(text) + "'");
    }
    return static_cast<int>(digits.value);
}

SearchKind parseSearchKind(std::string_view text, std::string_view what) {
    if (text == "design") {
        return SearchKind::Design;
    }
    if (text == "guided") {
        return SearchKind::Guided;
    }
    throw InputError(std::string(what) + ": expected design or guided, got '" + excerpt(text) +
                     "'");
}

}  // namespace commpare
