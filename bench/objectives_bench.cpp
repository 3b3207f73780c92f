// One objective evaluation (decoding included) per id, on planted-partition
// graphs of 1,000, 10,000 and 100,000 nodes with average degree about 20, for
// the planted partition, all singletons and random groups of about sqrt(n);
// and decoding alone, also of genomes whose every gene is a random neighbour
// (as the initial population draws them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "objectives/objectives.h"
#include "objectives_planted_graph.h"

namespace commpare::bench {
namespace {

// Each size is a multiple of kGroupSize, so the planted groups are all full: 10, 100 and 1,000 of
// them.
constexpr int kSizes[] = {1000, 10000, 100000};
constexpr ObjectiveId kIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17};
constexpr int kGroupSize = 100;

enum class PartitionKind { planted, singletons, sqrtGroups, randomNeighbours };

// Builds the graph of a size on its first request and keeps it until the program ends, so only the
// first benchmark of a size pays for it. A std::map never moves its elements, so references handed
// out earlier stay valid when another size is added.
const PlantedGraph& graphOfSize(int n) {
    static std::map<int, PlantedGraph> graphs;
    auto it = graphs.find(n);
    if (it == graphs.end()) {
        it = graphs.emplace(n, plantedPartitionGraph(n, kGroupSize, 16, 4, 2024)).first;
    }
    return it->second;
}

// Gene v names the node that v links to. The seeds are fixed, so benchmarks of one size and kind
// work on identical genes.
std::vector<int> genesFor(const PlantedGraph& graph, PartitionKind kind) {
    const int n = graph.network.nodeCount();
    switch (kind) {
        case PartitionKind::planted:
            return genesForGroups(graph.plantedGroup);
        case PartitionKind::singletons: {
            std::vector<int> genes(static_cast<std::size_t>(n));
            for (int v = 0; v < n; ++v) {
                // A node linked to itself joins nobody, which gives n communities.
                genes[v] = v;
            }
            return genes;
        }
        case PartitionKind::sqrtGroups:
            return genesForGroups(randomGroups(n, 7));
        case PartitionKind::randomNeighbours: {
            std::mt19937_64 engine(11);
            std::vector<int> genes(static_cast<std::size_t>(n));
            for (int v = 0; v < n; ++v) {
                const int degree = graph.network.degree(v);
                // An isolated node links to itself, since there is no neighbour to draw and a
                // modulo by zero would be undefined.
                genes[v] = degree == 0
                               ? v
                               : graph.network.neighbour(
                                     v, static_cast<int>(engine() % static_cast<unsigned>(degree)));
            }
            return genes;
        }
    }
    // Every enumerator returns above, so only a value outside the enumeration gets here.
    return {};
}

// The library may call this several times while it settles the iteration count; the setup is then
// repeated, but only the loop over `state` is timed.
void evaluateOne(benchmark::State& state, int n, PartitionKind kind, ObjectiveId id) {
    const PlantedGraph& graph = graphOfSize(n);
    Individual individual;
    for (int g : genesFor(graph, kind)) {
        individual.appendGene(g);
    }
    // A temporary file vanishes when closed, so output leaves nothing behind. It must stay open
    // until the last evaluation is done.
    std::FILE* sink = std::tmpfile();
    ObjectiveEvaluator evaluator(sink);
    evaluator.evaluate(id, individual, graph.network);  // sizes the buffers and tables
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluator.evaluate(id, individual, graph.network));
    }
    state.counters["communities"] = individual.countCommunities();
    std::fclose(sink);
}

void decodeOne(benchmark::State& state, int n, PartitionKind kind) {
    const PlantedGraph& graph = graphOfSize(n);
    Individual individual;
    for (int g : genesFor(graph, kind)) {
        individual.appendGene(g);
    }
    // Declared outside the loop so that iterations share one object. Unlike evaluateOne there is
    // no warm-up call, so any first growth falls into the timed part.
    DecodedPartition decoded;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeGenes(individual.genes(), decoded));
    }
    state.counters["communities"] = individual.countCommunities();
}

// Both objectives of a run from one decoding, for comparison with two
// single evaluations.
void evaluatePair(benchmark::State& state, int n, ObjectiveId first, ObjectiveId second) {
    const PlantedGraph& graph = graphOfSize(n);
    Individual individual;
    for (int g : genesFor(graph, PartitionKind::planted)) {
        individual.appendGene(g);
    }
    ObjectiveEvaluator evaluator;
    for (auto _ : state) {
        evaluator.evaluateObjectives(first, second, individual, graph.network);
        // The values are left in the individual, so one is read back to keep the work observable.
        benchmark::DoNotOptimize(individual.firstObjectiveValue());
    }
}

// Registers 132 benchmarks: for each of 3 sizes, 3 kinds times 13 ids, 4 decodings and 1 pair. The
// slash after the size matters when filtering by name, because "n=1000" alone also matches n=10000
// and n=100000.
void registerAll() {
    const std::pair<PartitionKind, const char*> kinds[] = {
        {PartitionKind::planted, "planted"},
        {PartitionKind::singletons, "singletons"},
        {PartitionKind::sqrtGroups, "sqrtGroups"}};
    for (int n : kSizes) {
        for (const auto& [kind, kindName] : kinds) {
            for (ObjectiveId id : kIds) {
                const std::string name = "evaluate/n=" + std::to_string(n) + "/" + kindName +
                                         "/id=" + std::to_string(id);
                benchmark::RegisterBenchmark(name.c_str(), evaluateOne, n, kind, id)
                    ->Unit(benchmark::kNanosecond);
            }
        }
        // Decoding has its own list because randomNeighbours is timed here but not in the
        // evaluations above.
        for (const auto& [kind, kindName] :
             {std::pair{PartitionKind::planted, "planted"},
              std::pair{PartitionKind::singletons, "singletons"},
              std::pair{PartitionKind::sqrtGroups, "sqrtGroups"},
              std::pair{PartitionKind::randomNeighbours, "randomNeighbours"}}) {
            const std::string name = "decode/n=" + std::to_string(n) + "/" + kindName;
            benchmark::RegisterBenchmark(name.c_str(), decodeOne, n, kind)
                ->Unit(benchmark::kNanosecond);
        }
        const std::string pairName = "evaluatePair/n=" + std::to_string(n) + "/planted/ids=1,8";
        // The ids 1 and 8 are also spelled out in the name, so change both together.
        benchmark::RegisterBenchmark(pairName.c_str(), evaluatePair, n, 1, 8)
            ->Unit(benchmark::kNanosecond);
    }
}

}  // namespace
}  // namespace commpare::bench

// Registration has to come before the run, which sees only what is registered by then. Initialize
// removes the library's own flags from argv, so whatever is left is a mistyped or unknown argument
// and ends the program with status 1.
int main(int argc, char** argv) {
    commpare::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
