#include "search/final_figures.h"

#include "measures/community_sizes.h"
#include "measures/nmi.h"
#include "objectives/objectives.h"
#include "search/solution_selector.h"

namespace commpare {

namespace {

// Among the listed members, the one of highest Q; the earlier wins a tie, and
// the first listed stands when none exceeds kBelowEveryModularity.
int chooseSolution(const SolutionList& list, const std::vector<FrontMember>& front) {
    int chosen = list.indices.front();
    double best = kBelowEveryModularity;
    for (int index : list.indices) {
        if (front[index].q > best) {
            best = front[index].q;
            chosen = index;
        }
    }
    return chosen;
}

}  // namespace

void computeFinalFigures(RunResult& result, std::vector<Individual>& archive,
                         const std::vector<std::pair<double, double>>& raw, const Network& network,
                         const std::vector<ReferencePoint>& references,
                         const Partition& groundTruth, const SearchSettings& settings,
                         MessageSink console) {
    ObjectiveEvaluator evaluator(console);
    // Each member is decoded once; everything the report says of it comes
    // from that decoding. The community-size figures are kept for the member
    // the report may name.
    DecodedPartition decoded;
    std::vector<std::pair<double, double>> sizeFigures;
    sizeFigures.reserve(archive.size());
    result.front.clear();
    result.front.reserve(archive.size());
    for (std::size_t i = 0; i < archive.size(); ++i) {
        decodeGenes(archive[i].genes(), decoded);
        FrontMember& figures = result.front.emplace_back();
        figures.raw = raw[i];
        figures.rescaled = {archive[i].firstObjectiveValue(), archive[i].secondObjectiveValue()};
        figures.q = 1.0 - evaluator.evaluate(kModularityObjective, decoded, network);
        figures.nmi = nmiForMeasure(settings.measure, decoded, network, groundTruth);
        figures.communityCount = decoded.communityCount();
        sizeFigures.emplace_back(cnAve(decoded), cnDiff(decoded));
        // The labels become the member's membership; the next decoding
        // allocates its own.
        figures.membership = std::move(decoded.labels);
    }

    std::optional<SolutionList> list;
    switch (settings.selection.value_or(SelectionType::Archive)) {
        case SelectionType::MaxModularity: {
            std::vector<double> qValues;
            qValues.reserve(result.front.size());
            for (const FrontMember& member : result.front) {
                qValues.push_back(member.q);
            }
            list = listMaxQ(qValues, console);
            break;
        }
        case SelectionType::MaxDistance: {
            const std::vector<double> distances = referenceDistances(archive, references);
            for (std::size_t i = 0; i < archive.size(); ++i) {
                result.front[i].distance = distances[i];
            }
            list = listMaxDistance(distances);
            break;
        }
        case SelectionType::Archive:
            break;
    }
    result.selected = list ? list->indices : std::vector<int>{};
    result.reported.reset();
    if (settings.selection == SelectionType::MaxDistance && !result.selected.empty()) {
        ReportedSolution reported;
        reported.index = chooseSolution(*list, result.front);
        reported.NMI = result.front[reported.index].nmi;
        reported.CommNum = result.front[reported.index].communityCount;
        reported.cnAve = sizeFigures[reported.index].first;
        reported.cnDiff = sizeFigures[reported.index].second;
        result.reported = reported;
    }

    // The archive is spent: its genes move into the result rather than being
    // copied.
    for (std::size_t i = 0; i < archive.size(); ++i) {
        result.front[i].genes = std::move(archive[i].mutableGenes());
    }
}

}  // namespace commpare
