/*
 * Holds the fixed table that ties each objective id to its name, description, score function and
 * the statistics that score needs. Lookups by id scan this table, and the listing functions walk
 * it from top to bottom, so a new objective becomes known to them by adding a row. Rows must stay
 * in ascending order of id, because the id list finds its ranges by comparing neighbouring rows.
 */
#include "objectives/objective_table.h"

#include <iterator>
#include <vector>

#include "objectives/objectives.h"

namespace commpare {

namespace {

// Ids 12 to 15 are not assigned.
constexpr ObjectiveEntry kObjectives[] = {
    {1, "conductance", "sum of smoothed community conductances", conductanceScore,
     RowNeeds::communityCounts},
    {2, "edgeExpansion", "sum of smoothed edge expansions", edgeExpansionScore,
     RowNeeds::communityCounts},
    {3, "cutRatio", "sum of smoothed cut ratios", cutRatioScore, RowNeeds::communityCounts},
    {4, "normalizedCut", "sum of normalized-cut terms", normalizedCutScore,
     RowNeeds::communityCounts},
    {5, "averageOdf", "sum of average out-degree fractions", averageOdfScore, RowNeeds::nodeCounts},
    {6, "maxOdf", "sum of maximum out-degree fractions", maxOdfScore, RowNeeds::nodeCounts},
    {7, "flakeOdf", "sum of Flake out-degree fractions", flakeOdfScore, RowNeeds::nodeCounts},
    {8, "modularityComplement", "1 - modularity Q", modularityComplementScore,
     RowNeeds::communityCounts},
    {9, "descriptionLength", "description length of the block structure, in bits",
     descriptionLengthScore, RowNeeds::earlierPairs, true},
    {10, "communityScoreComplement", "1 - community score (exponent 2)",
     communityScoreComplementScore, RowNeeds::nodeCounts},
    {11, "internalDensity", "sum of (1 - internal link density)", internalDensityScore,
     RowNeeds::communityCounts},
    {16, "interEdgeFraction", "share of adjacency entries that join two communities",
     interEdgeFractionScore, RowNeeds::communityCounts},
    {17, "degreeShareSquares", "sum of squared degree shares of the communities",
     degreeShareSquaresScore, RowNeeds::communityCounts},
};

}  // namespace

std::span<const ObjectiveEntry> objectiveEntries() {
    return kObjectives;
}

// Compares ids instead of indexing, since the gap breaks any fixed offset: id 16 sits at index 11.
// The returned pointer refers to static storage and stays valid for the whole run.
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

std::string objectiveIdList(bool compact) {
    std::vector<std::string> parts;
    const std::span<const ObjectiveEntry> entries = objectiveEntries();
    // Each round takes one run of consecutive ids, i its first row and j its last, then continues
    // after j. The present table gives rows 0 to 10 and rows 11 to 12.
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i;
        while (j + 1 < entries.size() && entries[j + 1].id == entries[j].id + 1) {
            ++j;
        }
        // Three ids or more make a range: ids 1 to 11 have j - i = 10 and become one part, while
        // 16 and 17 have j - i = 1 and stay two parts.
        if (j - i >= 2) {
            parts.push_back(std::to_string(entries[i].id) + (compact ? "-" : " to ") +
                            std::to_string(entries[j].id));
        } else {
            for (std::size_t k = i; k <= j; ++k) {
                parts.push_back(std::to_string(entries[k].id));
            }
        }
        i = j + 1;
    }
    std::string list;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            // Only the long form puts "and" before its last part; a single part gets no separator.
            list += (!compact && i + 1 == parts.size()) ? " and " : ", ";
        }
        list += parts[i];
    }
    return list;
}

std::string objectiveTable() {
    std::string table = "id\tname\twhat it measures\tbetter\n";
    for (const ObjectiveEntry& entry : objectiveEntries()) {
        // The last column is the same for each row because every score is minimised.
        table += std::to_string(entry.id) + '\t' + std::string(entry.name) + '\t' +
                 std::string(entry.measures) + "\tlower\n";
    }
    return table;
}

}  // namespace commpare
