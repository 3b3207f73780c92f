/*
 * Checks a raw selection number against 0..2 before casting it to the enum, and gives search kinds
 * printable names.
 */
#include "search/search_settings.h"

namespace commpare {

std::optional<SelectionType> selectionTypeOf(int value) {
    if (value < 0 || value > 2) {
        return std::nullopt;
    }
    return static_cast<SelectionType>(value);
}

const char* searchName(SearchKind kind) {
    return kind == SearchKind::Guided ? "guided" : "design";
}

}  // namespace commpare
