#pragma once

#include <optional>
#include <string>

#include "measures/nmi.h"
#include "objectives/objective_id.h"

namespace commpare {

// The thirteen positional arguments of the command line, converted. The
// integers are kept as given, so that every report echoes them unchanged; the
// enums below name the values that mean something.
struct RunParameters {
    int exitType = 0;
    int archiveSize = 0;
    int populationSize = 0;
    int generationCount = 0;
    double crossoverRate = 0.0;
    double mutationRate = 0.0;
    std::string networkFile;
    std::string referenceFile;
    int measureType = 0;
    int selectionType = 0;
    int networkCount = 0;
    ObjectiveId firstObjective = 0;
    ObjectiveId secondObjective = 0;
};

// How the final solutions are picked from the rescaled archive.
enum class SelectionType {
    Archive = 0,        // nothing is selected; the results file lists the archive
    MaxModularity = 1,  // the members of highest Q
    MaxDistance = 2,    // the members farthest from the reference points; full report
};

// The named value of an argument, or nothing for a value outside the list (a
// selection type outside 0..2 selects nothing; a measure type outside 0..4
// computes no NMI).
std::optional<SelectionType> selectionTypeOf(int value);

inline std::optional<SelectionType> selectionType(const RunParameters& p) {
    return selectionTypeOf(p.selectionType);
}
inline std::optional<MeasureType> measureType(const RunParameters& p) {
    return measureTypeOf(p.measureType);
}

}  // namespace commpare
