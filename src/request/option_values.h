#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "search/search_settings.h"

namespace commpare {

// A thread count written as text (--threads, COMMPARE_THREADS, ...): digits
// only, a whole number from 1 to kMaxThreads. Anything else throws InputError
// "<what>: expected a whole number of threads from 1 to 1024, got '<text>'".
int parseThreadCount(std::string_view text, std::string_view what);

// The refusal of a thread count outside 1 to kMaxThreads, `given` as written:
// "<what>: expected a whole number of threads from 1 to 1024, got '<given>'".
std::string threadCountRefusal(std::string_view what, std::string_view given);

// The refusal of a seed outside 0 to 4294967295, `given` as written:
// "<what>: expected a decimal number from 0 to 4294967295, got '<given>'".
std::string seedRefusal(std::string_view what, std::string_view given);

// "design" or "guided"; anything else throws InputError
// "<what>: expected design or guided, got '<text>'".
SearchKind parseSearchKind(std::string_view text, std::string_view what);

// A selection by name, as Python's run(selection=...) asks for it: "archive",
// "max-modularity" and "max-distance" are selection types 0, 1 and 2; "stable"
// and "knee" are rules, which fall back on the member of highest Q (type 1).
struct NamedSelection {
    SelectionType type = SelectionType::MaxModularity;
    std::optional<AnswerRule> rule;
};
// Anything else throws InputError "selection '<name>' selects nothing; use ...".
NamedSelection parseSelection(std::string_view name);

}  // namespace commpare
