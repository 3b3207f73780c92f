#include "search/final_figures.h"

#include "measures/community_sizes.h"
#include "measures/nmi.h"
#include "objectives/objectives.h"
#include "search/solution_selector.h"

namespace commpare {

namespace {

// Among the listed members, the one of highest Q; the earlier wins a tie, and
// the first listed stands when none exceeds -1.
int chooseSolution(const SolutionList& list, const std::vector<Individual>& archive) {
    int chosen = list.indices.front();
    double best = -1.0;
    for (int index : list.indices) {
        if (archive[index].qValue() > best) {
            best = archive[index].qValue();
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
    const int measure = settings.measure ? static_cast<int>(*settings.measure) : -1;
    ObjectiveEvaluator evaluator(console);
    FlatPartition decoded;
    result.front.clear();
    result.front.reserve(archive.size());
    for (std::size_t i = 0; i < archive.size(); ++i) {
        Individual& member = archive[i];
        member.setQValue(1.0 - evaluator.evaluate(kModularityObjective, member, network));
        FrontMember& figures = result.front.emplace_back();
        figures.raw = raw[i];
        figures.rescaled = {member.firstObjectiveValue(), member.secondObjectiveValue()};
        figures.q = member.qValue();
        figures.nmi = nmiForMeasure(measure, member, network, groundTruth);
        figures.communityCount = member.decodeInto(decoded);
    }

    SolutionSelector selector(archive);
    std::optional<SolutionList> list;
    switch (settings.selection.value_or(SelectionType::Archive)) {
        case SelectionType::MaxModularity:
            list = selector.selectMaxQ(console);
            break;
        case SelectionType::MaxDistance:
            list = selector.selectMaxDistance(references);
            for (std::size_t i = 0; i < archive.size(); ++i) {
                result.front[i].distance = archive[i].distance();
            }
            break;
        case SelectionType::Archive:
            break;
    }
    result.selected = list ? list->indices : std::vector<int>{};
    result.reported.reset();
    if (settings.selection == SelectionType::MaxDistance && !result.selected.empty()) {
        ReportedSolution reported;
        reported.index = chooseSolution(*list, archive);
        Individual& chosen = archive[reported.index];
        reported.NMI = result.front[reported.index].nmi;
        reported.CommNum = result.front[reported.index].communityCount;
        reported.cnAve = cnAve(chosen);
        reported.cnDiff = cnDiff(chosen);
        result.reported = reported;
    }

    // The archive is spent: its genes and labels move into the result rather
    // than being copied (two vectors of n per member).
    for (std::size_t i = 0; i < archive.size(); ++i) {
        result.front[i].genes = std::move(archive[i].mutableGenes());
        result.front[i].membership = archive[i].takeLabels();
    }
}

}  // namespace commpare
