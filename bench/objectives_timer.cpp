// Times the evaluation of one objective (decoding included) on a graph and a
// membership given as files, for comparisons with other tools.
//
//   objectives_timer <edges> <membership> <id> <repetitions>
//
// <edges>: one "a b" pair of 0-based node numbers per line, each edge once.
// <membership>: one group number per line, node by node.
// Prints "value <v>" (for id 8 also "modularity <1 - v>"), then the median and
// the smallest processor time of one evaluation: "seconds <median>" and
// "fastest <minimum>". Processor time, not wall time, so that other work on
// the machine disturbs the figures less.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "objectives/objectives.h"
#include "objectives_planted_graph.h"

namespace {

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

bool readPairs(const char* path, std::vector<std::pair<int, int>>& edges, int& nodeCount) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return false;
    }
    int a = 0;
    int b = 0;
    while (std::fscanf(file, "%d %d", &a, &b) == 2) {
        edges.emplace_back(a, b);
        nodeCount = std::max({nodeCount, a + 1, b + 1});
    }
    std::fclose(file);
    return true;
}

bool readGroups(const char* path, std::vector<int>& group) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return false;
    }
    int g = 0;
    while (std::fscanf(file, "%d", &g) == 1) {
        group.push_back(g);
    }
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <edges> <membership> <id> <repetitions>\n", argv[0]);
        return 2;
    }
    std::vector<std::pair<int, int>> edges;
    std::vector<int> group;
    int nodeCount = 0;
    if (!readPairs(argv[1], edges, nodeCount) || !readGroups(argv[2], group)) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    nodeCount = std::max(nodeCount, static_cast<int>(group.size()));
    group.resize(static_cast<std::size_t>(nodeCount), 0);
    const int id = std::atoi(argv[3]);
    const int repetitions = std::max(1, std::atoi(argv[4]));

    const commpare::Network network = commpare::bench::networkFromEdges(nodeCount, edges);
    edges = {};
    commpare::Individual individual;
    for (int g : commpare::bench::genesForGroups(group)) {
        individual.appendGene(g);
    }
    commpare::ObjectiveEvaluator evaluator(stderr);
    std::vector<double> seconds;
    double value = 0.0;
    for (int r = 0; r < repetitions; ++r) {
        const double start = processorSeconds();
        value = evaluator.evaluate(id, individual, network);
        seconds.push_back(processorSeconds() - start);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("value %.17g\n", value);
    if (id == 8) {
        std::printf("modularity %.17g\n", 1.0 - value);
    }
    std::printf("seconds %.9e\n", seconds[seconds.size() / 2]);
    std::printf("fastest %.9e\n", seconds.front());
    return 0;
}
