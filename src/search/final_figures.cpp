/*
 * Turns a finished archive into the figures a run reports, and marks which members are duplicates
 * or dominated. Each member is decoded and measured into its own slot, on several threads when a
 * pool is given; the selection then works on those slots, and the genes move over before the front
 * is marked. The resolution profile and an answer rule come last because both are handed the
 * marked front. One index means the same member throughout: in the archive, the raw values, the
 * size figures, the front and the selection.
 */
#include "search/final_figures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

#include "measures/community_sizes.h"
#include "measures/nmi.h"
#include "objectives/objectives.h"
#include "search/answer_rules.h"
#include "search/parallel_evaluation.h"
#include "search/resolution_profile.h"
#include "search/solution_selector.h"

namespace commpare {

namespace {

// Among the listed members, the one of highest Q; the earlier wins a tie, and
// the first listed stands when none exceeds kBelowEveryModularity.
int chooseSolution(const SolutionList& list, const std::vector<FrontMember>& front) {
    int chosen = list.indices.front();
    double best = kBelowEveryModularity;
    for (int index : list.indices) {
        // A not-a-number Q fails this comparison, so such a member is chosen only when it is
        // listed first and nothing replaces it.
        if (front[index].q > best) {
            best = front[index].q;
            chosen = index;
        }
    }
    return chosen;
}

// Hashes the labels' raw bytes through a view, without copying them. Equal memberships give equal
// hashes, but different ones may collide, so a match still has to be confirmed by comparing the
// vectors.
std::size_t membershipHash(const std::vector<int>& membership) {
    const std::string_view bytes(reinterpret_cast<const char*>(membership.data()),
                                 membership.size() * sizeof(int));
    return std::hash<std::string_view>{}(bytes);
}

}  // namespace

void markFront(std::vector<FrontMember>& members) {
    const int m = static_cast<int>(members.size());
    // Duplicates: equal memberships, found through a hash of each.
    std::unordered_multimap<std::size_t, int> seen;
    seen.reserve(members.size());
    std::vector<int> distinct;
    for (int i = 0; i < m; ++i) {
        FrontMember& member = members[i];
        member.duplicateOf.reset();
        member.dominated = false;
        const std::size_t key = membershipHash(member.membership);
        const auto [from, to] = seen.equal_range(key);
        for (auto it = from; it != to; ++it) {
            if (members[it->second].membership == member.membership) {
                member.duplicateOf = it->second;
                break;
            }
        }
        // Only the first member of each group of equals enters the table, so duplicateOf names the
        // earliest one and never another duplicate: if members 0, 2 and 5 are equal, both 2 and 5
        // point to 0.
        if (!member.duplicateOf) {
            seen.emplace(key, i);
            // Not-a-number values would break the strict ordering that std::sort requires. Such a
            // member stays in the table, so later copies still find it, but it skips the sweep and
            // keeps dominated false.
            if (!std::isnan(member.raw.first) && !std::isnan(member.raw.second)) {
                distinct.push_back(i);
            }
        }
    }
    // Sorted by first value, then second, then index, a member is dominated
    // exactly when an earlier one in that order has a second value no larger.
    std::sort(distinct.begin(), distinct.end(), [&](int a, int b) {
        const auto& x = members[a].raw;
        const auto& y = members[b].raw;
        if (x.first != y.first) {
            return x.first < y.first;
        }
        if (x.second != y.second) {
            return x.second < y.second;
        }
        return a < b;
    });
    // `any` tells "nothing seen yet" from a real lowest value of 0. With sorted values (1,5),
    // (2,3), (2,4), (3,3), the first two stay and lower the bound to 5 and then 3; the last two
    // are dominated, since 3 <= 4 and 3 <= 3.
    bool any = false;
    double lowestSecond = 0.0;
    for (int i : distinct) {
        const double second = members[i].raw.second;
        if (any && lowestSecond <= second) {
            members[i].dominated = true;
        } else {
            lowestSecond = second;
            any = true;
        }
    }
    // Needs its own pass after the sweep, when the flags of the originals are final. One lookup is
    // enough because an original is never itself a duplicate.
    for (FrontMember& member : members) {
        if (member.duplicateOf) {
            member.dominated = members[*member.duplicateOf].dominated;
        }
    }
}

// `raw` must have an entry for every archive member, in the same order, as it is indexed
// unchecked.
void computeFinalFigures(RunResult& result, std::vector<Individual>& archive,
                         const std::vector<std::pair<double, double>>& raw, const Network& network,
                         const std::vector<ReferencePoint>& references,
                         const Partition& groundTruth, const SearchSettings& settings,
                         MessageSink console, ParallelEvaluator* threads) {
    // Each member is decoded once; everything the report says of it comes
    // from that decoding. The community-size figures are kept for the member
    // the report may name. A member's messages wait in its own text.
    const std::size_t count = archive.size();
    const int threadCount = threads != nullptr ? threads->threadCount() : 1;
    // Decodings and evaluators are scratch state, one per thread; messages and size figures are
    // one per member. Concurrent calls of `measure` therefore write to separate elements, provided
    // that no two of them share a thread number.
    std::vector<DecodedPartition> decodings(static_cast<std::size_t>(threadCount));
    std::vector<ObjectiveEvaluator> evaluators(static_cast<std::size_t>(threadCount),
                                               ObjectiveEvaluator(console));
    std::vector<std::string> messages(count);
    std::vector<std::pair<double, double>> sizeFigures(count);
    result.front.assign(count, FrontMember{});
    const auto measure = [&](int thread, std::size_t i) {
        DecodedPartition& decoded = decodings[static_cast<std::size_t>(thread)];
        ObjectiveEvaluator& evaluator = evaluators[static_cast<std::size_t>(thread)];
        // An evaluator serves many members in turn, so its output is redirected to the current
        // member's text before anything is evaluated.
        evaluator.captureMessages(&messages[i]);
        decodeGenes(archive[i].genes(), decoded);
        FrontMember& figures = result.front[i];
        figures.raw = raw[i];
        figures.rescaled = {archive[i].firstObjectiveValue(), archive[i].secondObjectiveValue()};
        // Everything read from the decoding must be taken before its labels are moved out at the
        // end of this lambda.
        figures.q = 1.0 - evaluator.evaluate(kModularityObjective, decoded, network);
        figures.nmi = nmiForMeasure(settings.measure, decoded, network, groundTruth);
        figures.communityCount = decoded.communityCount();
        sizeFigures[i] = {cnAve(decoded), cnDiff(decoded)};
        // The labels become the member's membership; the next decoding
        // allocates its own.
        figures.membership = std::move(decoded.labels);
    };
    if (threads != nullptr && count > 1) {
        threads->run(count, measure);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            measure(0, i);
        }
    }
    for (const std::string& text : messages) {
        console.put(text.c_str());
    }

    std::optional<SolutionList> list;
    // An unset selection counts as Archive: no list is made, and result.selected ends up empty.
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
    // An unset selection does not equal MaxDistance, so it reports nothing. The emptiness check
    // matters because chooseSolution reads the first listed index unconditionally.
    if (settings.selection == SelectionType::MaxDistance && !result.selected.empty()) {
        ReportedSolution reported;
        reported.index = chooseSolution(*list, result.front);
        reported.NMI = result.front[reported.index].nmi;
        reported.CommNum = result.front[reported.index].communityCount;
        reported.cnAve = sizeFigures[reported.index].first;
        reported.cnDiff = sizeFigures[reported.index].second;
        result.reported = reported;
    }

    std::vector<double> distances;
    // Distances are taken for every member because the rule's choice is not known yet, and before
    // the archive gives up its genes.
    if (settings.rule) {
        distances = referenceDistances(archive, references);
    }

    // The archive is spent: its genes move into the result rather than being
    // copied.
    for (std::size_t i = 0; i < archive.size(); ++i) {
        result.front[i].genes = std::move(archive[i].mutableGenes());
    }
    markFront(result.front);
    result.profile =
        resolutionProfile(result.front, settings.firstObjective, settings.secondObjective);
    if (settings.rule) {
        // The rule's member is the answer and is reported in full.
        const RuleChoice choice =
            chooseByRule(*settings.rule, result.front, result.profile, network.nodeCount());
        result.selectionNote = choice.note;
        // Whatever the selection above produced is dropped even if the rule finds no member; a
        // negative index then leaves both the selection and the reported solution empty.
        result.selected.clear();
        result.reported.reset();
        if (choice.index >= 0) {
            FrontMember& chosen = result.front[choice.index];
            chosen.distance = distances[choice.index];
            result.selected.push_back(choice.index);
            result.reported =
                ReportedSolution{choice.index, chosen.nmi, chosen.communityCount,
                                 sizeFigures[choice.index].first, sizeFigures[choice.index].second};
        }
    }
}

}  // namespace commpare
