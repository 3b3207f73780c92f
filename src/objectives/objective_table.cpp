#include "objectives/objective_table.h"

#include <iterator>

#include "objectives/objectives.h"

namespace commpare {

namespace {

// Ids 12 to 15 are not assigned.
constexpr ObjectiveEntry kObjectives[] = {
    {1, "conductance", conductanceScore, RowNeeds::none},
    {2, "edgeExpansion", edgeExpansionScore, RowNeeds::none},
    {3, "cutRatio", cutRatioScore, RowNeeds::none},
    {4, "normalizedCut", normalizedCutScore, RowNeeds::none},
    {5, "averageOdf", averageOdfScore, RowNeeds::none},
    {6, "maxOdf", maxOdfScore, RowNeeds::none},
    {7, "flakeOdf", flakeOdfScore, RowNeeds::none},
    {8, "modularityComplement", modularityComplementScore, RowNeeds::none},
    {9, "descriptionLength", descriptionLengthScore, RowNeeds::earlierPairs},
    {10, "communityScoreComplement", communityScoreComplementScore, RowNeeds::none},
    {11, "internalDensity", internalDensityScore, RowNeeds::none},
    {16, "interEdgeFraction", interEdgeFractionScore, RowNeeds::none},
    {17, "degreeShareSquares", degreeShareSquaresScore, RowNeeds::none},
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
