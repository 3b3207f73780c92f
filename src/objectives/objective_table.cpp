#include "objectives/objective_table.h"

#include <iterator>

#include "objectives/objectives.h"

namespace commpare {

namespace {

// Ids 12 to 15 are not assigned.
constexpr ObjectiveEntry kObjectives[] = {
    {1, "conductance", conductanceScore, false},
    {2, "edgeExpansion", edgeExpansionScore, false},
    {3, "cutRatio", cutRatioScore, false},
    {4, "normalizedCut", normalizedCutScore, false},
    {5, "averageOdf", averageOdfScore, false},
    {6, "maxOdf", maxOdfScore, false},
    {7, "flakeOdf", flakeOdfScore, false},
    {8, "modularityComplement", modularityComplementScore, true},
    {9, "descriptionLength", descriptionLengthScore, true},
    {10, "communityScoreComplement", communityScoreComplementScore, false},
    {11, "internalDensity", internalDensityScore, false},
    {16, "interEdgeFraction", interEdgeFractionScore, true},
    {17, "degreeShareSquares", degreeShareSquaresScore, true},
};

}  // namespace

const ObjectiveEntry* findObjective(ObjectiveId id) {
    for (const ObjectiveEntry& entry : kObjectives) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

bool isKnownObjective(ObjectiveId id) {
    return findObjective(id) != nullptr;
}

std::string_view objectiveName(ObjectiveId id) {
    const ObjectiveEntry* entry = findObjective(id);
    return entry == nullptr ? std::string_view{} : entry->name;
}

}  // namespace commpare
