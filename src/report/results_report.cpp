#include "report/results_report.h"

#include <memory>

#include "measures/community_sizes.h"
#include "measures/ground_truth.h"
#include "measures/nmi.h"
#include "objectives/objectives.h"
#include "report/cluster_listing.h"

namespace commpare {

namespace {

// Among the listed members, the one of highest Q; the earlier wins a tie.
// Stores every listed member's Q.
int chooseSolution(const SolutionList& list, std::vector<Individual>& archive,
                   const Network& network) {
    int chosen = list.indices.front();
    double best = -1.0;
    for (int index : list.indices) {
        Individual& member = archive[index];
        member.setQValue(1.0 - modularityComplement(member, network));
        if (member.qValue() > best) {
            best = member.qValue();
            chosen = index;
        }
    }
    return chosen;
}

ReportValues writeMaxDistanceSolution(std::FILE* file, const ReportInput& input,
                                      std::FILE* console) {
    const Network& network = *input.network;
    std::vector<Individual>& archive = *input.archive;
    ReportValues values;
    values.chosenIndex = chooseSolution(*input.maxDistanceSolutions, archive, network);
    Individual& chosen = archive[values.chosenIndex];

    Partition groundTruth;
    if (input.measureType == 0) {
        groundTruth = readGroundTruth(input.groundTruthFile);
    }
    values.NMI = nmiForMeasure(input.measureType, chosen, network, groundTruth);
    values.CommNum = chosen.countCommunities();
    values.cnAve = cnAve(chosen);
    values.cnDiff = cnDiff(chosen);

    const char* format =
        "the %d individual , inter value %lf, intra value %lf, Q value %lf, the distance %lf\n ";
    for (std::FILE* out : {file, console}) {
        std::fprintf(out, format, values.chosenIndex, chosen.firstObjectiveValue(),
                     chosen.secondObjectiveValue(), chosen.qValue(), chosen.distance());
    }
    // No measure computed prints as 0.
    const double nmi = values.NMI.value_or(0.0);
    std::fprintf(file, "CommNum is %d\n", values.CommNum);
    if (input.measureType == 0) {
        std::fprintf(file, "cnAve is %f\n", values.cnAve);
        std::fprintf(file, "cnDiff is %f\n", values.cnDiff);
        writeClusterListing(chosen, file);
        std::fprintf(file, "NMI is %f\n", nmi);
    } else {
        std::fprintf(file, "NMI is %f\n", nmi);
        std::fprintf(file, "cnAve is %f\n", values.cnAve);
        std::fprintf(file, "cnDiff is %f\n", values.cnDiff);
        writeClusterListing(chosen, file);
    }
    return values;
}

}  // namespace

std::optional<ReportValues> writeReport(const std::string& resultFileName, const ReportInput& input,
                                        std::FILE* console) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(resultFileName.c_str(), "w+"),
                                                         &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    ReportValues values;
    std::FILE* out = file.get();
    if (input.selectionType == 2) {
        std::fputs("The parameter: ", out);
        std::fprintf(out, "exit Type:%d, pop size: %d, generations:%d, cross: %f, mutation:%f\n",
                     input.exitType, input.populationSize, input.generationCount,
                     input.crossoverRate, input.mutationRate);
        std::fprintf(out, "the network has %d nodes and %d edges.\n", input.network->nodeCount(),
                     input.network->edgeCount());
        std::fprintf(out, "the used time: %d \n", static_cast<int>(input.elapsedTicks));
        std::fprintf(out, "the running generation: %d\n", input.generationsRun);
        std::fprintf(out, "the Pearson correlation is %f. \n", input.pearsonAverage);
        std::fputs("\n\n the solutions with max distance: \n ", out);
        if (input.maxDistanceSolutions == nullptr || input.maxDistanceSolutions->count() == 0) {
            std::fputs("there are no individual with expected community number!\n", out);
            std::fputs("Error. There are no individual with expected community number!\n", console);
        } else {
            values = writeMaxDistanceSolution(out, input, console);
        }
    } else if (input.selectionType == 0) {
        const std::vector<Individual>& archive = *input.archive;
        for (std::size_t i = 0; i < archive.size(); ++i) {
            std::fprintf(out, "%d %d %lf %lf \n", 1, static_cast<int>(i),
                         archive[i].firstObjectiveValue(), archive[i].secondObjectiveValue());
        }
    }
    return values;
}

}  // namespace commpare
