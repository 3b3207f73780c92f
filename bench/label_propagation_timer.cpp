// Times label propagation runs as the guided search starts them, for
// comparing one run with other implementations (bench/bench_label_propagation.py).
//
//   label_propagation_timer <network file> <runs> <resolution> [labels file]
//
// Reads the network, then makes `runs` runs with seeds 1, 2, ... at the
// given resolution (0 is plain majority propagation), each from singletons.
// Prints "run <seed> ms <wall> communities <k>" per run; the labels of the
// first run go to the labels file, one per line in node order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "community/label_propagation.h"
#include "model/network_reader.h"
#include "timed_runs.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: label_propagation_timer <network file> <runs> <resolution> "
                     "[labels file]\n");
        return 2;
    }
    const double resolution = std::strtod(argv[3], nullptr);
    commpare::LabelPropagationWorkspace workspace;
    return commpare::bench::timedRuns(
        argv[1], std::atoi(argv[2]), argc == 5 ? argv[4] : "",
        [](const char* file) { return commpare::readNetwork(file); },
        [&](const commpare::Network& network, commpare::RandomSource& random,
            std::vector<int>& labels) {
            commpare::labelPropagation(network, resolution, 30, random, labels, workspace);
            return 0;
        },
        [](const commpare::Network&, const std::vector<int>& labels, int) {
            const std::unordered_set<int> distinct(labels.begin(), labels.end());
            return "communities " + std::to_string(distinct.size());
        });
}
