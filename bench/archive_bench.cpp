#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/front_statistics.h"
#include "archive/pareto_archive.h"

namespace commpare {
namespace {

Individual withGenes(int geneCount) {
    Individual individual;
    for (int g = 0; g < geneCount; ++g) {
        individual.appendGene(g);
    }
    return individual;
}

// Deterministic points scattered near the anti-diagonal of the unit square,
// so that a full archive keeps meeting candidates it must judge by crowding.
class FrontPoints {
  public:
    std::pair<double, double> next() {
        const double t = unit();
        return {t, 1.0 - t + 0.05 * unit()};
    }

  private:
    double unit() {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }
    std::uint64_t state_ = 12345;
};

// One offer to an archive of 100 whose members carry range(0) genes each.
void BM_OfferToFullArchive(benchmark::State& state) {
    const int geneCount = static_cast<int>(state.range(0));
    constexpr int kArchiveSize = 100;
    ParetoArchive archive;
    FrontPoints points;
    Individual candidate = withGenes(geneCount);
    while (archive.size() < kArchiveSize) {
        const auto [a, b] = points.next();
        candidate.setFirstObjectiveValue(a);
        candidate.setSecondObjectiveValue(b);
        archive.updateArchive(candidate, kArchiveSize);
    }
    std::int64_t accepted = 0;
    for (auto _ : state) {
        const auto [a, b] = points.next();
        candidate.setFirstObjectiveValue(a);
        candidate.setSecondObjectiveValue(b);
        const Individual* lastBefore = &archive.members().back();
        const double firstBefore = lastBefore->firstObjectiveValue();
        archive.updateArchive(candidate, kArchiveSize);
        accepted += archive.members().back().firstObjectiveValue() != firstBefore ? 1 : 0;
        benchmark::DoNotOptimize(archive.members().data());
    }
    state.counters["accepted"] =
        benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OfferToFullArchive)->Arg(1000)->Arg(100000);

// One accepted offer: each candidate dominates one member of the full archive
// by a hair, so every iteration removes it, appends the candidate and
// rebuilds the grid.
void BM_AcceptedOffer(benchmark::State& state) {
    const int geneCount = static_cast<int>(state.range(0));
    constexpr int kArchiveSize = 100;
    ParetoArchive archive;
    Individual candidate = withGenes(geneCount);
    for (int i = 0; i < kArchiveSize; ++i) {
        candidate.setFirstObjectiveValue(i);
        candidate.setSecondObjectiveValue(kArchiveSize - i);
        archive.updateArchive(candidate, kArchiveSize);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const Individual& target = archive.members()[next % archive.members().size()];
        candidate.setFirstObjectiveValue(target.firstObjectiveValue() - 1e-6);
        candidate.setSecondObjectiveValue(target.secondObjectiveValue() - 1e-6);
        archive.updateArchive(candidate, kArchiveSize);
        next += 7;
    }
    if (archive.size() != kArchiveSize) {
        state.SkipWithError("an offer removed more than one member");
    }
}
BENCHMARK(BM_AcceptedOffer)->Arg(1000)->Arg(100000);

// One full copy of an Individual: what each member would cost a grid that
// copied the archive's genomes at every rebuild.
void BM_CopyIndividual(benchmark::State& state) {
    const Individual source = withGenes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Individual copy = source;
        benchmark::DoNotOptimize(copy.genes().data());
    }
}
BENCHMARK(BM_CopyIndividual)->Arg(1000)->Arg(100000);

void BM_PearsonCorrelation(benchmark::State& state) {
    std::vector<Individual> offspring(static_cast<std::size_t>(state.range(0)));
    FrontPoints points;
    for (Individual& individual : offspring) {
        const auto [a, b] = points.next();
        individual.setFirstObjectiveValue(a);
        individual.setSecondObjectiveValue(b);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pearsonCorrelation(offspring));
    }
}
BENCHMARK(BM_PearsonCorrelation)->Arg(100)->Arg(10000);

}  // namespace
}  // namespace commpare

BENCHMARK_MAIN();
