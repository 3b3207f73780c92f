#include "search/final_figures.h"

#include <gtest/gtest.h>

#include <vector>

#include "measures/nmi.h"
#include "objectives/objectives.h"
#include "support/captured_output.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;

//   0       3
//   | \   / |
//   1--2-3--4   two triangles 0-1-2 and 3-4-5 joined by 2-3
const Network& twoTriangles() {
    static const Network network({0, 2, 4, 7, 10, 12, 14},
                                 {1, 2, 0, 2, 0, 1, 3, 2, 4, 5, 3, 5, 3, 4});
    return network;
}

Individual withGenes(std::vector<int> genes, double first = 0.0, double second = 0.0) {
    Individual x;
    for (int g : genes) {
        x.appendGene(g);
    }
    x.setFirstObjectiveValue(first);
    x.setSecondObjectiveValue(second);
    return x;
}

const std::vector<int> kOneCommunity{1, 0, 1, 2, 3, 4};
const std::vector<int> kPlanted{1, 0, 1, 4, 3, 4};

struct Figures {
    RunResult result;
    std::vector<Individual> archive;   // as the final figures leave it
    std::vector<Individual> original;  // as it came in
    std::string console;
};

Figures figuresOf(std::vector<Individual> archive, int selectionType, int measureType,
                  const std::vector<ReferencePoint>& references = {}, const Partition& truth = {}) {
    Figures f;
    SearchSettings settings;
    settings.selection = selectionTypeOf(selectionType);
    settings.measure = measureTypeOf(measureType);
    f.original = archive;
    f.archive = std::move(archive);
    std::vector<std::pair<double, double>> raw;
    for (const Individual& x : f.archive) {
        raw.emplace_back(x.firstObjectiveValue() * 10, x.secondObjectiveValue() * 10);
    }
    CapturedOutput console;
    computeFinalFigures(f.result, f.archive, raw, twoTriangles(), references, truth, settings,
                        console.file());
    f.console = console.text();
    return f;
}

TEST(FinalFigures, EveryMemberGetsItsModularityMembershipAndMeasure) {
    const Figures f =
        figuresOf({withGenes(kPlanted, 0.5, 0.25), withGenes(kOneCommunity, 0, 1)}, 0, 4);
    ASSERT_EQ(f.result.front.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        Individual fresh = f.original[i];
        const FrontMember& m = f.result.front[i];
        EXPECT_EQ(m.q, 1.0 - modularityComplement(fresh, twoTriangles())) << i;
        EXPECT_EQ(m.nmi, nmiFourQuarters(fresh, twoTriangles())) << i;
        EXPECT_EQ(m.membership, decodeGenes(fresh.genes()).labels) << i;
        EXPECT_EQ(m.genes, f.original[i].genes()) << i;
        EXPECT_TRUE(f.archive[i].genes().empty()) << "genes move into the result, not copied";
        EXPECT_EQ(m.raw.first, 10 * m.rescaled.first) << i;
    }
    EXPECT_NEAR(f.result.front[0].q, 5.0 / 14.0, 1e-12);
    EXPECT_EQ(f.result.front[0].communityCount, 2);
    EXPECT_EQ(f.result.front[1].membership, (std::vector<int>(6, 0)));
    EXPECT_TRUE(f.result.selected.empty());
    EXPECT_FALSE(f.result.reported);
}

TEST(FinalFigures, MeasureTypesWithoutNmiLeaveItOut) {
    for (int measure : {1, 5, -3}) {
        EXPECT_FALSE(figuresOf({withGenes(kPlanted)}, 0, measure).result.front[0].nmi) << measure;
    }
}

TEST(FinalFigures, MaxModularitySelectsTiesWithoutReporting) {
    const Figures f =
        figuresOf({withGenes(kPlanted), withGenes(kOneCommunity), withGenes(kPlanted)}, 1, 1);
    EXPECT_EQ(f.result.selected, (std::vector<int>{0, 2}));
    EXPECT_FALSE(f.result.reported);
    EXPECT_EQ(f.console, "");
}

TEST(FinalFigures, MaxDistanceReportsTheListedMemberOfHighestModularity) {
    // No reference points: every member lies 10000 away, so all are listed.
    const Partition truth{{{0, 1, 2}}, {{3, 4, 5}}};
    const Figures f = figuresOf(
        {withGenes(kOneCommunity), withGenes(kPlanted), withGenes(kPlanted)}, 2, 0, {}, truth);
    EXPECT_EQ(f.result.selected, (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(f.result.reported);
    const ReportedSolution& r = *f.result.reported;
    EXPECT_EQ(r.index, 1);  // the earlier of two equal Q
    EXPECT_EQ(r.CommNum, 2);
    EXPECT_EQ(r.NMI, 1.0);
    EXPECT_EQ(r.cnAve, 3.0);
    EXPECT_EQ(r.cnDiff, 0.0);
    EXPECT_EQ(f.result.front[1].distance, 10000.0);
}

TEST(FinalFigures, MaxDistanceMeasuresFromTheNearestReference) {
    const std::vector<ReferencePoint> origin{{0, 0, 0.0, 0.0, 0}};
    const Figures f = figuresOf({withGenes(kOneCommunity, 0.3, 0.4), withGenes(kPlanted, 0.0, 0.1)},
                                2, 1, origin);
    EXPECT_EQ(f.result.selected, (std::vector<int>{0}));
    EXPECT_EQ(f.result.reported->index, 0);
    EXPECT_DOUBLE_EQ(f.result.front[0].distance, 0.5);
    EXPECT_FALSE(f.result.reported->NMI);
}

TEST(FinalFigures, AnEmptyArchiveSelectsAndReportsNothing) {
    for (int selection : {0, 1, 2}) {
        const Figures f = figuresOf({}, selection, 0);
        EXPECT_TRUE(f.result.front.empty());
        EXPECT_TRUE(f.result.selected.empty());
        EXPECT_FALSE(f.result.reported);
    }
}

}  // namespace
}  // namespace commpare
