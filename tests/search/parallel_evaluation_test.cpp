// Scoring on several threads: the batch evaluator against one evaluator
// scoring candidate after candidate, and whole runs against the run scored as
// the generation loop is written, for 1, 2 and 7 threads.
#include "search/parallel_evaluation.h"
#include "support/network_lists.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "report/console_lines.h"
#include "report/run_json.h"
#include "search/evolution_run.h"
#include "support/captured_output.h"

namespace commpare {
namespace {

using testing_support::CapturedOutput;

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using testing_support::networkFromLists;

enum class Shape {
    simple,      // every edge in both directions, no loops, no repeats
    multigraph,  // some loops and repeated entries: description length prints
    oneWay,      // edges listed once, from the smaller node
};

// Groups of about 8 consecutive nodes, mostly linked inside their group.
Network randomNetwork(int n, Shape shape, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    auto linked = [&](int v, int w) {
        for (int x : lists[v]) {
            if (x == w) {
                return true;
            }
        }
        return false;
    };
    for (int v = 0; v < n; ++v) {
        for (int j = 0; j < 3; ++j) {
            const int w = engine() % 4 == 0
                              ? static_cast<int>(engine() % n)
                              : std::min(n - 1, v / 8 * 8 + static_cast<int>(engine() % 8));
            if (w == v || linked(v, w)) {
                continue;
            }
            if (shape == Shape::oneWay) {
                lists[std::min(v, w)].push_back(std::max(v, w));
            } else {
                lists[v].push_back(w);
                lists[w].push_back(v);
            }
        }
        if (shape == Shape::multigraph && engine() % 5 == 0) {
            lists[v].push_back(v);
            if (!lists[v].empty()) {
                lists[v].push_back(lists[v].front());
            }
        }
    }
    return networkFromLists(lists);
}

std::vector<Individual> randomCandidates(const Network& network, int count, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<Individual> candidates(static_cast<std::size_t>(count));
    for (Individual& candidate : candidates) {
        for (int v = 0; v < network.nodeCount(); ++v) {
            const int degree = network.degree(v);
            // Some nodes link to themselves, so that community sizes vary.
            candidate.appendGene(degree == 0 || engine() % 6 == 0
                                     ? v
                                     : network.neighbour(v, static_cast<int>(engine() % degree)));
        }
    }
    return candidates;
}

struct IdPair {
    ObjectiveId first;
    ObjectiveId second;
};

TEST(ParallelEvaluator, StoresWhatOneEvaluatorGivesCandidateByCandidate) {
    const IdPair pairs[] = {{16, 17}, {8, 1}, {9, 5}, {9, 9}, {12, 9}, {3, 0}, {10, 11}};
    const Network networks[] = {randomNetwork(300, Shape::simple, 1),
                                randomNetwork(200, Shape::multigraph, 2)};
    for (const Network& network : networks) {
        for (const IdPair ids : pairs) {
            const std::string where =
                "ids " + std::to_string(ids.first) + ", " + std::to_string(ids.second);
            std::vector<Individual> expected = randomCandidates(network, 23, 5);
            std::vector<std::string> expectedMessages;
            ObjectiveEvaluator alone(stdout);
            for (Individual& candidate : expected) {
                expectedMessages.emplace_back();
                alone.captureMessages(&expectedMessages.back());
                alone.evaluateObjectives(ids.first, ids.second, candidate, network);
            }
            for (int threads : {1, 2, 7}) {
                ParallelEvaluator evaluator(threads, ids.first, ids.second, network);
                ASSERT_EQ(evaluator.threadCount(), threads);
                // Batches of several sizes through the same workers and buffers,
                // the last after the buffers were freed.
                for (const std::size_t size : {std::size_t{23}, std::size_t{1}, std::size_t{9}}) {
                    if (size == 9) {
                        evaluator.releaseScratch();
                    }
                    std::vector<Individual> got = randomCandidates(network, 23, 5);
                    got.resize(size);
                    evaluator.evaluate(got);
                    for (std::size_t i = 0; i < size; ++i) {
                        const std::string at = where + ", " + std::to_string(threads) +
                                               " threads, candidate " + std::to_string(i);
                        EXPECT_TRUE(sameBits(got[i].firstObjectiveValue(),
                                             expected[i].firstObjectiveValue()))
                            << at;
                        EXPECT_TRUE(sameBits(got[i].secondObjectiveValue(),
                                             expected[i].secondObjectiveValue()))
                            << at;
                        EXPECT_EQ(evaluator.messages(i), expectedMessages[i]) << at;
                    }
                }
            }
        }
    }
}

TEST(ThreadCount, ZeroMeansTheHardwareThreads) {
    EXPECT_EQ(resolveThreadCount(3), 3);
    EXPECT_EQ(resolveThreadCount(1), 1);
    EXPECT_GE(resolveThreadCount(0), 1);
    EXPECT_EQ(resolveThreadCount(0), resolveThreadCount(-2));
}

// Makes a worker (any thread but the caller's) fail with `error`: the caller's
// thread holds on at its first candidate until a worker has thrown, so that
// the failure surely happens on a worker while the caller is inside the batch.
template <typename Error>
ParallelEvaluator::ScoringHook failOnAWorker(std::shared_ptr<std::atomic<bool>> thrown) {
    return [thrown](int thread, std::size_t) {
        if (thread != 0) {
            thrown->store(true);
            throw Error();
        }
        for (int wait = 0; !thrown->load() && wait < 5000; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
}

// A failure on a worker reaches the caller as the exception it was, after
// the batch; the pool then scores the next batch as if nothing had happened.
TEST(ParallelEvaluator, AWorkersFailureIsRethrownToTheCallerAndThePoolStaysUsable) {
    const Network network = randomNetwork(200, Shape::simple, 3);
    std::vector<Individual> expected = randomCandidates(network, 40, 8);
    ObjectiveEvaluator alone(nullptr);
    for (Individual& candidate : expected) {
        alone.evaluateObjectives(16, 17, candidate, network);
    }
    for (int threads : {2, 7}) {
        ParallelEvaluator evaluator(threads, 16, 17, network);
        auto thrown = std::make_shared<std::atomic<bool>>(false);
        evaluator.setScoringHookForTesting(failOnAWorker<std::bad_alloc>(thrown));
        std::vector<Individual> failing = randomCandidates(network, 40, 8);
        EXPECT_THROW(evaluator.evaluate(failing), std::bad_alloc) << threads << " threads";
        EXPECT_TRUE(thrown->load()) << threads << " threads";

        evaluator.setScoringHookForTesting(nullptr);
        std::vector<Individual> got = randomCandidates(network, 40, 8);
        evaluator.evaluate(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(sameBits(got[i].firstObjectiveValue(), expected[i].firstObjectiveValue()))
                << threads << " threads, candidate " << i;
            EXPECT_TRUE(sameBits(got[i].secondObjectiveValue(), expected[i].secondObjectiveValue()))
                << threads << " threads, candidate " << i;
        }
    }
}

// When the caller's own scoring throws, the workers still busy with the batch
// finish before evaluate returns: the candidates are freed right after it,
// which AddressSanitizer and ThreadSanitizer would report if a worker still
// wrote to them.
TEST(ParallelEvaluator, ACallersFailureWaitsForTheWorkersBeforeItIsSeen) {
    const Network network = randomNetwork(200, Shape::simple, 4);
    ParallelEvaluator evaluator(4, 9, 5, network);
    evaluator.setScoringHookForTesting([](int thread, std::size_t) {
        if (thread == 0) {
            throw std::runtime_error("scoring failed");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    for (int round = 0; round < 3; ++round) {
        auto candidates = std::make_unique<std::vector<Individual>>(
            randomCandidates(network, 60, static_cast<std::uint32_t>(round)));
        try {
            evaluator.evaluate(*candidates);
            ADD_FAILURE() << "round " << round << ": the failure was not rethrown";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "scoring failed");
        }
        candidates.reset();
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COMMPARE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define COMMPARE_SANITIZED 1
#endif
#endif

#ifndef COMMPARE_SANITIZED
// In a child process: leaves room for a few thread stacks only, asks for 64
// threads, and exits 0 printing the error when the pool refuses cleanly.
[[noreturn]] void startThreadsWithLittleRoom(const Network& network) {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
        std::_Exit(3);
    }
    std::fclose(statm);
    const rlim_t room =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (40u << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
        ParallelEvaluator evaluator(64, 9, 5, network);
    } catch (const ThreadStartFailure& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::_Exit(0);
    }
    std::_Exit(2);
}
#endif

// The pool cannot start 64 threads: the constructor ends the ones it started
// and throws, instead of leaving joinable threads behind (which ends the
// process by std::terminate).
TEST(ParallelEvaluator, AThreadThatCannotStartIsAnErrorNotAnAbort) {
#ifdef COMMPARE_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#else
    const Network network = randomNetwork(50, Shape::simple, 3);
    EXPECT_EXIT(startThreadsWithLittleRoom(network), testing::ExitedWithCode(0),
                "^could not start thread [0-9]+ of the 64 asked for \\(Resource temporarily "
                "unavailable\\); ask for fewer threads\n$");
#endif
}

// A run whose scoring fails on a worker ends with that error, from the
// initial population as from a generation, and cleans up after itself.
TEST(ParallelEvaluator, AWorkersFailureEndsTheWholeRunWithItsError) {
    RunInputs inputs;
    inputs.settings.archiveSize = 10;
    inputs.settings.populationSize = 30;
    inputs.settings.generationCount = 3;
    inputs.settings.crossoverRate = 0.7;
    inputs.settings.mutationRate = 0.2;
    inputs.settings.firstObjective = 16;
    inputs.settings.secondObjective = 17;
    inputs.settings.threads = 3;
    inputs.settings.seed = 99;
    inputs.network = randomNetwork(150, Shape::simple, 5);
    {
        EvolutionRun run(inputs, RunObserver{});
        auto thrown = std::make_shared<std::atomic<bool>>(false);
        run.setScoringHookForTesting(failOnAWorker<std::bad_alloc>(thrown));
        EXPECT_THROW(run.createInitialPopulation(), std::bad_alloc);
    }
    {
        EvolutionRun run(inputs, RunObserver{});
        run.createInitialPopulation();
        auto thrown = std::make_shared<std::atomic<bool>>(false);
        run.setScoringHookForTesting(failOnAWorker<std::bad_alloc>(thrown));
        EXPECT_THROW(run.runGenerations(), std::bad_alloc);
    }
}

struct RunCase {
    std::string name;
    Shape shape;
    int nodes;
    IdPair ids;
    int population;
    int selection;
    SearchKind search = SearchKind::Design;
    // Below 0: the setting's default.
    long long keptLabelEntries = -1;
};

// Everything a run yields, as text: the JSON figures with the time and the
// thread count left out, the archive's genes, and the console.
struct RunRecord {
    std::string json;
    std::vector<std::vector<int>> genes;
    std::string console;
    int threads = 0;
    bool scoredOnce = false;
};

RunRecord record(const RunCase& c, const Network& network, int threads,
                 EvaluationSchedule schedule) {
    RunRequest parameters;
    parameters.exitType = 1;
    parameters.archiveSize = 12;
    parameters.populationSize = c.population;
    parameters.generationCount = 5;
    parameters.crossoverRate = 0.7;
    parameters.mutationRate = 0.25;
    parameters.networkFile = "net.txt";
    parameters.referenceFile = "reference.txt";
    parameters.measureType = 1;
    parameters.selectionType = c.selection;
    parameters.networkCount = 1;
    parameters.firstObjective = c.ids.first;
    parameters.secondObjective = c.ids.second;

    RunInputs inputs;
    SearchSettings& settings = inputs.settings;
    settings.archiveSize = parameters.archiveSize;
    settings.populationSize = parameters.populationSize;
    settings.generationCount = parameters.generationCount;
    settings.crossoverRate = parameters.crossoverRate;
    settings.mutationRate = parameters.mutationRate;
    settings.firstObjective = parameters.firstObjective;
    settings.secondObjective = parameters.secondObjective;
    settings.selection = selectionTypeOf(parameters.selectionType);
    settings.measure = measureTypeOf(parameters.measureType);
    settings.threads = threads;
    settings.seed = 4242;
    settings.search = c.search;
    if (c.keptLabelEntries >= 0) {
        settings.keptLabelEntries = c.keptLabelEntries;
    }
    inputs.network = network;
    inputs.referenceData = {ReferencePoint{}, ReferencePoint{}};
    inputs.referenceData[1].firstValue = 0.5;
    inputs.referenceData[1].secondValue = 0.25;

    CapturedOutput console;
    EvolutionRun run(inputs, consoleObserver(console.file(), true), schedule);
    run.createInitialPopulation();
    parameters.threads = threads;
    CompletedRun completed{parameters, run.runGenerations()};
    RunResult& result = completed.result;

    RunRecord out;
    out.threads = result.threads;
    out.scoredOnce = run.scoresOncePerGeneration();
    for (const FrontMember& member : result.front) {
        out.genes.push_back(member.genes);
    }
    result.threads = 0;
    completed.request.threads = 0;
    result.elapsedTicks = 0;
    out.json = runJson(completed);
    out.console = console.text();
    return out;
}

// Scored once per offspring and on any number of threads, a run stores,
// selects and prints exactly what it does scored after every change on one
// thread: on several networks, every kind of id pair, among them description
// length on networks where it prints. (An id outside the table never reaches
// a run: the request's checks refuse it.)
TEST(EvaluationOrder, ThreadCountsAndSchedulesGiveTheSameRun) {
    const RunCase cases[] = {
        {"modularity halves", Shape::simple, 240, {16, 17}, 16, 2},
        {"modularity and conductance", Shape::oneWay, 150, {8, 1}, 9, 1},
        {"description length, simple", Shape::simple, 120, {9, 5}, 10, 2},
        {"description length, loops and repeats", Shape::multigraph, 90, {9, 16}, 11, 1},
        {"description length twice, loops and repeats", Shape::multigraph, 60, {9, 9}, 6, 0},
        {"maximum out-degree fraction and internal density", Shape::simple, 80, {6, 11}, 8, 2},
        {"cut ratio and community score", Shape::multigraph, 100, {3, 10}, 7, 1},
        // The guided search's label propagation runs share the threads too.
        {"guided, modularity halves", Shape::simple, 400, {16, 17}, 23, 2, SearchKind::Guided},
        {"guided, links listed one way", Shape::oneWay, 300, {8, 1}, 18, 1, SearchKind::Guided},
        {"guided, description length prints",
         Shape::multigraph,
         200,
         {9, 16},
         15,
         0,
         SearchKind::Guided},
    };
    for (const RunCase& c : cases) {
        const Network network = randomNetwork(c.nodes, c.shape, 17);
        const RunRecord expected = record(c, network, 1, EvaluationSchedule::asWritten);
        EXPECT_FALSE(expected.scoredOnce);
        const bool descriptionLength = c.ids.first == 9 || c.ids.second == 9;
        const bool printing = c.shape == Shape::multigraph && descriptionLength;
        for (int threads : {1, 2, 7}) {
            const std::string where = c.name + ", " + std::to_string(threads) + " threads";
            const RunRecord got = record(c, network, threads, EvaluationSchedule::automatic);
            EXPECT_EQ(got.threads, threads) << where;
            EXPECT_EQ(got.scoredOnce, !printing) << where;
            // Compared whole, reported briefly: the texts are long.
            EXPECT_TRUE(got.json == expected.json) << where << ": the figures differ";
            EXPECT_TRUE(got.genes == expected.genes) << where << ": the archive differs";
            EXPECT_TRUE(got.console == expected.console) << where << ": the console differs";
        }
        if (printing) {
            EXPECT_NE(expected.console.find("error"), std::string::npos) << c.name;
        }
    }
}

// The guided search keeps a chosen member's labels beside it within a
// bound; beyond it the member is decoded at each choice. Either way the run
// is the same.
TEST(EvaluationOrder, GuidedRunsAreTheSameWhateverLabelsAreKept) {
    for (const long long kept : {0LL, 400LL * 3}) {
        RunCase c{"guided, modularity halves", Shape::simple, 400, {16, 17}, 23, 2,
                  SearchKind::Guided};
        const Network network = randomNetwork(c.nodes, c.shape, 17);
        const RunRecord expected = record(c, network, 2, EvaluationSchedule::automatic);
        c.keptLabelEntries = kept;
        const RunRecord got = record(c, network, 2, EvaluationSchedule::automatic);
        EXPECT_TRUE(got.json == expected.json) << kept << " kept: the figures differ";
        EXPECT_TRUE(got.genes == expected.genes) << kept << " kept: the archive differs";
        EXPECT_TRUE(got.console == expected.console) << kept << " kept: the console differs";
    }
}

// Every pair of ids, an unknown one among them, on a network where
// description length stays silent and on one where it prints: scored once
// per offspring where allowed, on two threads, the run is the one scored as
// written.
TEST(EvaluationOrder, EveryIdPairGivesTheSameRunScoredEitherWay) {
    const ObjectiveId ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 14};
    for (const Shape shape : {Shape::simple, Shape::multigraph}) {
        const Network network = randomNetwork(40, shape, 23);
        for (const ObjectiveId first : ids) {
            for (const ObjectiveId second : ids) {
                const RunCase c{"ids " + std::to_string(first) + ", " + std::to_string(second) +
                                    (shape == Shape::simple ? ", simple" : ", loops and repeats"),
                                shape,
                                40,
                                {first, second},
                                6,
                                1};
                const RunRecord expected = record(c, network, 1, EvaluationSchedule::asWritten);
                const RunRecord got = record(c, network, 2, EvaluationSchedule::automatic);
                EXPECT_TRUE(got.json == expected.json) << c.name << ": the figures differ";
                EXPECT_TRUE(got.genes == expected.genes) << c.name << ": the archive differs";
                EXPECT_TRUE(got.console == expected.console) << c.name << ": the console differs";
            }
        }
    }
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

std::size_t distinctPartitions(const std::vector<std::vector<int>>& genes) {
    std::set<std::vector<int>> seen;
    for (const std::vector<int>& g : genes) {
        seen.insert(decodeGenes(g).labels);
    }
    return seen.size();
}

// On small networks the searches soon make the same partition many times over.
// The design's archive keeps such copies side by side; the guided archive
// holds each partition once.
TEST(GuidedArchive, HoldsEachPartitionOnce) {
    int designCopies = 0;
    for (const int nodes : {16, 24, 40}) {
        const Network network = randomNetwork(nodes, Shape::simple, 9);
        for (const IdPair ids : {IdPair{16, 17}, IdPair{8, 1}}) {
            RunCase c{"small", Shape::simple, nodes, ids, 20, 0, SearchKind::Guided};
            const RunRecord guided = record(c, network, 2, EvaluationSchedule::automatic);
            EXPECT_EQ(distinctPartitions(guided.genes), guided.genes.size())
                << nodes << " nodes, ids " << ids.first << ", " << ids.second;
            EXPECT_GT(guided.genes.size(), 1u);
            c.search = SearchKind::Design;
            const RunRecord design = record(c, network, 2, EvaluationSchedule::automatic);
            designCopies +=
                static_cast<int>(design.genes.size() - distinctPartitions(design.genes));
        }
    }
    EXPECT_GT(designCopies, 0) << "the networks make no copies: the test shows nothing";
}

}  // namespace
}  // namespace commpare
