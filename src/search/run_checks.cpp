/*
 * Looks for settings, inputs and results that make a run endless or uninformative, and words a
 * message for each. The functions share no state and print nothing: they return the text, and an
 * empty result means there is nothing to report. shortestText also formats the objective values
 * quoted by resultWarnings.
 */
#include "search/run_checks.h"

#include <cstdio>
#include <cstdlib>

#include "search/random.h"

namespace commpare {

std::string shortestText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    // Takes the first precision that reads back equal: 0.1 stops at one digit, though 17 digits
    // would give 0.10000000000000001. A NaN equals nothing, so it falls through to the 17-digit
    // text.
    for (int digits = 1; digits <= 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
        if (std::strtod(shorter, nullptr) == value) {
            return shorter;
        }
    }
    return text;
}

std::optional<std::string> endlessLoopReason(const SearchSettings& p) {
    if (p.archiveSize == 0 && p.populationSize > 0) {
        return "archive size 0 keeps no candidate, so no parent can ever be drawn; "
               "give an archive size of at least 1 (or a negative size for no limit)";
    }
    if (p.populationSize == 1) {
        // A variation pass crosses when mutationRate <= u < crossoverRate +
        // mutationRate for its draw u; with one offspring the two distinct
        // parents it needs can never be found.
        for (int r = 0; r <= 32767; ++r) {
            // Trying each of the 32768 possible draws decides the question exactly: a crossover
            // band that falls between two draws can never be hit and passes. With mutationRate 0.2
            // and crossoverRate 0.5, r = 6554 is the first draw inside the band.
            const double u = r * RandomSource::kUnit;
            if (!(u < p.mutationRate) && u < p.crossoverRate + p.mutationRate) {
                return "a population of 1 cannot cross over (it needs two distinct offspring); "
                       "give a population of at least 2 or a crossover rate of 0";
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> inputWarnings(const RunParameters& p, const Network& network,
                                       const std::vector<ReferencePoint>& references) {
    std::vector<std::string> out;
    const std::optional<MeasureType> measure = measureType(p);
    // An empty measure equals none of these enumerators, so a value without a measure type adds no
    // warning here.
    if ((measure == MeasureType::TwoHalves || measure == MeasureType::SmallLarge ||
         measure == MeasureType::FourQuarters) &&
        network.nodeCount() != 128) {
        out.push_back("measure type " + std::to_string(p.measureType) +
                      " compares with a fixed layout of the 128-node four-group benchmark, but "
                      "the network has " +
                      std::to_string(network.nodeCount()) +
                      " nodes; use 0 with a ground-truth file");
    }
    if (selectionType(p) == SelectionType::MaxDistance && references.empty()) {
        out.push_back(p.referenceFile +
                      ": no reference record; every distance is measured from the default "
                      "10000, so the selection cannot tell members apart");
    }
    return out;
}

std::vector<std::string> resultWarnings(const RunResult& result) {
    // front() below needs at least one member.
    if (result.front.empty()) {
        return {};
    }
    const auto first = result.front.front().raw;
    for (const FrontMember& member : result.front) {
        // One differing member settles it, since the front then has more than a single point.
        if (!(member.raw == first)) {
            return {};
        }
    }
    return {"every archive member ended with the objective values (" + shortestText(first.first) +
            ", " + shortestText(first.second) + "): objectives " +
            std::to_string(result.parameters.firstObjective) + " and " +
            std::to_string(result.parameters.secondObjective) +
            " did not conflict on this network, so the front is a single point"};
}

}  // namespace commpare
