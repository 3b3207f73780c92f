/*
 * Converts plain integers to the selection and measure enums, giving no value when out of range,
 * and names a search kind.
 */
#include "search/run_parameters.h"
#include "search/run_options.h"

namespace commpare {

std::optional<SelectionType> selectionTypeOf(int value) {
    // Checked first because the cast itself would accept 3.
    if (value < 0 || value > 2) {
        return std::nullopt;
    }
    return static_cast<SelectionType>(value);
}

std::optional<MeasureType> measureTypeOf(int value) {
    if (value < 0 || value > 4) {
        return std::nullopt;
    }
    return static_cast<MeasureType>(value);
}

const char* searchName(SearchKind kind) {
    return kind == SearchKind::Guided ? "guided" : "design";
}

}  // namespace commpare
