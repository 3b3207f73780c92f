#include "report/run_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "objectives/objectives.h"
#include "report/file_replacement.h"
#include "search/answer_rules.h"
#include "search/resolution_profile.h"

#ifndef COMMPARE_VERSION
#define COMMPARE_VERSION "unknown"
#endif

namespace commpare {

namespace {

using nlohmann::json;

json number(double value) {
    return std::isfinite(value) ? json(value) : json(nullptr);
}

json number(const std::optional<double>& value) {
    return value ? number(*value) : json(nullptr);
}

json objective(ObjectiveId id) {
    return {{"id", id}, {"name", std::string(objectiveName(id))}};
}

json arguments(const RunRequest& p, bool commandLineEcho) {
    json all = {{"exitType", p.exitType},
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
    if (!commandLineEcho) {
        all.erase("exitType");
        all.erase("networkCount");
    }
    return all;
}

json options(const CompletedRun& run) {
    const RunRequest& o = run.request;
    json all = {{"threads", run.result.threads},
                {"search", o.search},
                {"quiet", o.quiet},
                {"truth", o.truthFile}};
    if (o.weights) {
        all["weights"] = true;  // opt-in: a run without it keeps its JSON
    }
    if (o.select) {
        all["select"] = answerRuleName(*o.select);
    }
    if (o.convergeAfter > 0) {
        all["converge"] = o.convergeAfter;
    }
    return all;
}

// Whether a member's membership is part of what the run answers: every
// member of a listed archive, the members of highest Q, the reported one.
bool answersWith(const CompletedRun& run, int index) {
    const RunResult& result = run.result;
    if (run.request.select) {
        return result.reported && result.reported->index == index;
    }
    const std::optional<SelectionType> selection = selectionTypeOf(run.request.selectionType);
    if (!selection) {
        return false;  // a selection outside the list answers with nothing
    }
    switch (*selection) {
        case SelectionType::Archive:
            return true;
        case SelectionType::MaxModularity:
            return std::find(result.selected.begin(), result.selected.end(), index) !=
                   result.selected.end();
        case SelectionType::MaxDistance:
            return result.reported && result.reported->index == index;
    }
    return false;
}

// The envelope members in order of gamma; the last range's open end is null.
json profile(const RunResult& result) {
    json entries = json::array();
    for (const ProfileEntry& e : result.profile) {
        entries.push_back({{"member", e.member},
                           {"gammaLow", number(e.gammaLow)},
                           {"gammaHigh", number(e.gammaHigh)},
                           {"communities", e.communities},
                           {"Q", number(e.q)},
                           {"gammaHat", number(e.gammaHat)},
                           {"stable", e.stable}});
    }
    return entries;
}

}  // namespace

std::string jsonFileName(const std::string& resultFileName) {
    const std::string suffix = ".txt";
    if (resultFileName.ends_with(suffix)) {
        return resultFileName.substr(0, resultFileName.size() - suffix.size()) + ".json";
    }
    return resultFileName + ".json";
}

std::string runJson(const CompletedRun& run, const RunJsonExtras& extras) {
    const RunRequest& p = run.request;
    const RunResult& result = run.result;
    json archive = json::array();
    for (std::size_t i = 0; i < result.front.size(); ++i) {
        const FrontMember& member = result.front[i];
        json entry = {{"index", i},
                      {"raw", {number(member.raw.first), number(member.raw.second)}},
                      {"rescaled", {number(member.rescaled.first), number(member.rescaled.second)}},
                      {"Q", number(member.q)},
                      {"communities", member.communityCount}};
        if (member.nmi) {
            entry["NMI"] = number(*member.nmi);
        }
        entry["dominated"] = member.dominated;
        entry["duplicateOf"] = member.duplicateOf ? json(*member.duplicateOf) : json(nullptr);
        if (extras.everyMembership || answersWith(run, static_cast<int>(i))) {
            entry["membership"] = member.membership;
        }
        archive.push_back(std::move(entry));
    }

    json reported = nullptr;
    if (result.reported) {
        const ReportedSolution& values = *result.reported;
        const FrontMember& chosen = result.front[values.index];
        reported = {{"index", values.index},
                    {"Q", number(chosen.q)},
                    {"distance", number(chosen.distance)},
                    {"NMI", number(values.NMI)},
                    {"CommNum", values.CommNum},
                    {"cnAve", number(values.cnAve)},
                    {"cnDiff", number(values.cnDiff)},
                    {"membership", chosen.membership}};
    }

    json network = {{"nodeCount", result.nodeCount}, {"edgeCount", result.edgeCount}};
    if (result.weighted) {
        // Only a weighted run says so: an unweighted run's JSON stays as it was.
        network["weighted"] = true;
        network["totalWeight"] = number(result.totalWeight);
    }

    if (!extras.nodeLabels.empty()) {
        network["labels"] = json::parse(extras.nodeLabels);
    }
    if (!extras.networkSource.empty()) {
        network["source"] = json::parse(extras.networkSource);
    }
    json document = {
        {"version", COMMPARE_VERSION},
        {"seed", result.seed},
        {"arguments", arguments(p, extras.commandLineEcho)},
        {"options", options(run)},
        {"environment", environmentUsed(p)},
        {"objectives",
         {{"first", objective(p.firstObjective)}, {"second", objective(p.secondObjective)}}},
        {"network", std::move(network)},
        {"generationsRun", result.generationsRun},
        {"elapsedMs", result.elapsedTicks},
        {"pearsonAverage", number(result.pearsonAverage)},
        {"archive", std::move(archive)},
        {"selection", {{"type", p.selectionType}, {"indices", result.selected}}},
        {"reported", std::move(reported)}};
    if (p.select) {
        // The rule took the place of the selection type, which stays as given.
        document["selection"]["rule"] = answerRuleName(*p.select);
        document["selection"]["note"] =
            result.selectionNote.empty() ? json(nullptr) : json(result.selectionNote);
    }
    if (hasResolutionProfile(p.firstObjective, p.secondObjective)) {
        document["profile"] = profile(result);
    }
    if (result.convergence) {
        // Only a run asked to stop on convergence says why it stopped.
        document["stop"] = {
            {"reason", result.convergence->converged ? "converged" : "generation cap"},
            {"generations", result.generationsRun},
            {"quietGenerations", result.convergence->quietGenerations}};
    }
    if (extras.resultsText) {
        document["resultsText"] = {{"file", extras.resultsText->file},
                                   {"bytes", extras.resultsText->bytes},
                                   {"sha256", extras.resultsText->sha256}};
    }
    return document.dump(2) + '\n';
}

bool writeRunJson(const std::string& fileName, const CompletedRun& run) {
    return !replaceFile({fileName, runJson(run)});
}

}  // namespace commpare
