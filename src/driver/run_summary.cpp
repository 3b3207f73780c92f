/*
 * Gathers the figures of a finished run into one JSON document and puts it on disk through a
 * temporary file. writeRunSummary walks the archive in order, pairing members with raw objective
 * values by index, then adds the selection and the reported solution. Floating-point figures pass
 * through the number helpers, which turn non-finite values into null. The run is taken by
 * non-const reference because counting a member's communities also refreshes its labels.
 */
#include "driver/run_summary.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "driver/evolution_run.h"
#include "measures/ground_truth.h"
#include "measures/nmi.h"
#include "objectives/objectives.h"

#ifndef COMMPARE_VERSION
#define COMMPARE_VERSION "unknown"
#endif

namespace commpare {

namespace {

using nlohmann::json;

// JSON has no notation for NaN or infinity, so both become null; a mean over zero communities,
// 0/0, is one such case.
json number(double value) {
    return std::isfinite(value) ? json(value) : json(nullptr);
}

// An absent value and a non-finite one both come out as null, so a reader cannot tell them apart.
json number(const std::optional<double>& value) {
    return value ? number(*value) : json(nullptr);
}

json objective(ObjectiveId id) {
    return {{"id", id}, {"name", std::string(objectiveName(id))}};
}

json arguments(const RunParameters& p) {
    return {{"exitType", p.exitType},
            {"archiveSize", p.archiveSize},
            {"populationSize", p.populationSize},
            {"generationCount", p.generationCount},
            {"crossoverRate", number(p.crossoverRate)},
            {"mutationRate", number(p.mutationRate)},
            {"networkFile", p.networkFile},
            {"referenceFile", p.referenceFile},
            {"measureType", p.measureType},
            {"selectionType", p.selectionType},
            {"networkCount", p.networkCount},
            {"firstObjective", p.firstObjective},
            {"secondObjective", p.secondObjective}};
}

}  // namespace

std::string jsonFileName(const std::string& resultFileName) {
    const std::string suffix = ".txt";
    // Only a trailing .txt is replaced: run.txt gives run.json, while run.dat gives run.dat.json.
    if (resultFileName.ends_with(suffix)) {
        return resultFileName.substr(0, resultFileName.size() - suffix.size()) + ".json";
    }
    return resultFileName + ".json";
}

bool writeRunSummary(const std::string& fileName, EvolutionRun& run) {
    const RunParameters& p = run.parameters();
    const Network& network = run.network();
    std::vector<Individual>& members = run.archiveMembers();

    Partition groundTruth;
    if (p.measureType == 0) {
        // The report has already warned about this file; say nothing twice.
        groundTruth = readGroundTruth("community.txt", nullptr, false);
    }
    json archive = json::array();
    for (std::size_t i = 0; i < members.size(); ++i) {
        Individual& member = members[i];
        // The raw values are matched to members by position alone, so both sequences must keep the
        // same order, with a raw pair for each member.
        const auto& raw = run.rawObjectiveValues()[i];
        json entry = {
            {"index", i},
            {"raw", {number(raw.first), number(raw.second)}},
            {"rescaled",
             {number(member.firstObjectiveValue()), number(member.secondObjectiveValue())}},
            {"Q", number(1.0 - modularityComplement(member, network))},
            {"communities", member.countCommunities()}};
        // With no NMI for the measure, the key is left out altogether; an NMI that is NaN keeps
        // the key with a null value.
        if (auto nmi = nmiForMeasure(p.measureType, member, network, groundTruth)) {
            entry["NMI"] = number(*nmi);
        }
        archive.push_back(std::move(entry));
    }

    json selected = json::array();
    // Type 1 takes the maximum-Q list and any other type the maximum-distance list. If the run
    // holds no such list, the indices stay an empty array.
    if (const auto& list =
            p.selectionType == 1 ? run.maxQSolutions() : run.maxDistanceSolutions()) {
        selected = list->indices;
    }

    json reported = nullptr;
    const auto& values = run.reportValues();
    // Reported stays null unless the type is 2, values exist and an index was chosen; a negative
    // index means none. The index is used on members unchecked, so it must be below the archive's
    // size.
    if (p.selectionType == 2 && values && values->chosenIndex >= 0) {
        Individual& chosen = members[values->chosenIndex];
        chosen.countCommunities();  // refreshes the labels
        reported = {{"index", values->chosenIndex},
                    {"Q", number(chosen.qValue())},
                    {"distance", number(chosen.distance())},
                    {"NMI", number(values->NMI)},
                    {"CommNum", values->CommNum},
                    {"cnAve", number(values->cnAve)},
                    {"cnDiff", number(values->cnDiff)},
                    {"membership", chosen.labels()}};
    }

    const json document = {
        {"version", COMMPARE_VERSION},
        {"seed", run.seed()},
        {"arguments", arguments(p)},
        {"objectives",
         {{"first", objective(p.firstObjective)}, {"second", objective(p.secondObjective)}}},
        {"network", {{"nodeCount", network.nodeCount()}, {"edgeCount", network.edgeCount()}}},
        {"generationsRun", run.generationsRun()},
        {"elapsedMs", run.elapsedTicks()},
        {"pearsonAverage", number(run.pearsonSum())},
        {"archive", std::move(archive)},
        {"selection", {{"type", p.selectionType}, {"indices", std::move(selected)}}},
        {"reported", std::move(reported)}};

    // The temporary name only adds a suffix, so the file sits in the same directory and the rename
    // need not cross file systems.
    const std::string temporary = fileName + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << document.dump(2) << '\n';
        // Closing before the test flushes the last buffered bytes, so a failure such as a full
        // disk shows in the stream state. The destructor would close too late to be checked.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace commpare
