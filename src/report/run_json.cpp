#include "report/run_json.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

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
    if (const int convergeAfter = convergeAfterOf(o); convergeAfter > 0) {
        all["converge"] = convergeAfter;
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

// Memberships go into the text after it is dumped: held as json values they
// cost 16 bytes a node, and the dumped text of a million-node run grows by
// doubling past 100 MB. Each is dumped as a placeholder string (a NUL, which
// dumps as an escape, then "membership" and its number), found again by the
// key before it (no quote in a string's dump is bare, so the pattern
// cannot come from one), and replaced by the array as dump(2) writes it.
class MembershipSplice {
  public:
    json placeholder(const std::vector<int>& membership) {
        memberships_.push_back(&membership);
        return std::string(1, '\0') + "membership " + std::to_string(memberships_.size() - 1);
    }

    std::string splice(const std::string& skeleton) const {
        static constexpr std::string_view kKey = "\"membership\": \"\\u0000membership ";
        struct Place {
            std::size_t start;   // the placeholder's opening quote
            std::size_t end;     // just past its closing quote
            std::size_t indent;  // spaces before the key
            const std::vector<int>* membership;
        };
        std::vector<Place> places;
        std::size_t size = skeleton.size();
        for (std::size_t at = skeleton.find(kKey); at != std::string::npos;
             at = skeleton.find(kKey, at + 1)) {
            const std::size_t digits = at + kKey.size();
            const std::size_t close = skeleton.find('"', digits);
            std::size_t k = 0;
            std::from_chars(skeleton.data() + digits, skeleton.data() + close, k);
            const std::size_t lineStart = skeleton.rfind('\n', at) + 1;
            const Place place{at + std::string_view("\"membership\": ").size(), close + 1,
                              at - lineStart, memberships_.at(k)};
            size += arrayLength(*place.membership, place.indent) - (place.end - place.start);
            places.push_back(place);
        }
        std::string text;
        text.reserve(size + 1);
        std::size_t copied = 0;
        for (const Place& place : places) {
            text.append(skeleton, copied, place.start - copied);
            appendArray(text, *place.membership, place.indent);
            copied = place.end;
        }
        text.append(skeleton, copied, std::string::npos);
        return text;
    }

  private:
    static std::size_t digitCount(int value) {
        char buffer[16];
        return static_cast<std::size_t>(std::to_chars(buffer, buffer + 16, value).ptr - buffer);
    }

    // "[", then each value on a line of its own two spaces in from the key,
    // "]" under the key; "[]" when empty.
    static std::size_t arrayLength(const std::vector<int>& values, std::size_t indent) {
        if (values.empty()) {
            return 2;
        }
        std::size_t length = 2 + indent + 1;  // "[\n" and the closing line
        for (const int value : values) {
            length += indent + 2 + digitCount(value) + 2;  // value, ",\n" or "\n"
        }
        return length - 1;
    }

    static void appendArray(std::string& text, const std::vector<int>& values, std::size_t indent) {
        if (values.empty()) {
            text += "[]";
            return;
        }
        text += "[\n";
        char buffer[16];
        for (std::size_t i = 0; i < values.size(); ++i) {
            text.append(indent + 2, ' ');
            text.append(buffer, std::to_chars(buffer, buffer + 16, values[i]).ptr);
            text += i + 1 < values.size() ? ",\n" : "\n";
        }
        text.append(indent, ' ');
        text += ']';
    }

    std::vector<const std::vector<int>*> memberships_;
};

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
    MembershipSplice memberships;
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
            entry["membership"] = memberships.placeholder(member.membership);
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
                    {"membership", memberships.placeholder(chosen.membership)}};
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
    return memberships.splice(document.dump(2) + '\n');
}

bool writeRunJson(const std::string& fileName, const CompletedRun& run) {
    return !replaceFile({fileName, runJson(run)});
}

}  // namespace commpare
