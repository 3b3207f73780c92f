/*
 * Turns option text into typed settings and words the refusals for text or numbers that do not
 * fit. The parse functions throw InputError; the refusal functions only build the text, so that
 * resolve() can use the same wording for a thread count or seed that arrives as a number.
 */
#include "request/option_values.h"

#include <string>

#include "model/input_error.h"
#include "model/text_fields.h"
#include "search/answer_rules.h"
#include "search/thread_count.h"

namespace commpare {

int parseThreadCount(std::string_view text, std::string_view what) {
    // Digits alone: no white space of any kind, no sign.
    const DigitRun digits = scanDigits(text, 0xFFFFFFFFull);
    // Comparing the lengths refuses trailing text such as "8x", and the zero test an empty string.
    // The range is tested before the cast, so "0" and a capped huge number are refused rather than
    // converted.
    if (digits.length == 0 || digits.length != text.size() || digits.saturated ||
        digits.value < 1 || digits.value > static_cast<unsigned>(kMaxThreads)) {
        throw InputError(threadCountRefusal(what, excerpt(text)));
    }
    return static_cast<int>(digits.value);
}

std::string threadCountRefusal(std::string_view what, std::string_view given) {
    return std::string(what) + ": expected a whole number of threads from 1 to " +
           std::to_string(kMaxThreads) + ", got '" + std::string(given) + "'";
}

std::string seedRefusal(std::string_view what, std::string_view given) {
    return std::string(what) + ": expected a decimal number from 0 to 4294967295, got '" +
           std::string(given) + "'";
}

// The match is exact, so "Design" and an empty text are refused. resolve() catches the exception
// and turns it into an error diagnostic.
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

NamedSelection parseSelection(std::string_view name) {
    if (name == "archive") {
        return {SelectionType::Archive, std::nullopt};
    }
    if (name == "max-modularity") {
        return {SelectionType::MaxModularity, std::nullopt};
    }
    if (name == "max-distance") {
        return {SelectionType::MaxDistance, std::nullopt};
    }
    // The three type names are tried first; another name must be a rule's or it is refused.
    if (const std::optional<AnswerRule> rule = answerRuleOf(name)) {
        return {SelectionType::MaxModularity, rule};
    }
    throw InputError("selection '" + std::string(name) +
                     "' selects nothing; use 'archive' (list the archive), "
                     "'max-modularity' (maximum modularity), 'max-distance' (maximum "
                     "distance), 'stable' (the widest-ranging stable member of the "
                     "resolution profile) or 'knee' (the knee of the front)");
}

}  // namespace commpare
