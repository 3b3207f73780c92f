// Times label propagation runs as the guided search starts them, for
// comparing one run with other implementations (bench/bench_label_propagation.py).
//
//   label_propagation_timer <network file> <runs> <resolution> [labels file]
//
// Reads the network, then makes `runs` runs with seeds 1, 2, ... at the
// given resolution (0 is plain majority propagation), each from singletons.
// Prints "run <seed> ms <wall> communities <k>" per run; the labels of the
// first run go to the labels file, one per line in node order.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "community/label_propagation.h"
#include "community/random.h"
#include "model/input_error.h"
#include "model/network_reader.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: label_propagation_timer <network file> <runs> <resolution> "
                     "[labels file]\n");
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    const double resolution = std::strtod(argv[3], nullptr);
    try {
        const commpare::Network network = commpare::readNetwork(argv[1]);
        commpare::LabelPropagationWorkspace workspace;
        std::vector<int> labels;
        for (int seed = 1; seed <= runs; ++seed) {
            commpare::RandomSource random(static_cast<std::uint32_t>(seed));
            const auto start = std::chrono::steady_clock::now();
            commpare::labelPropagation(network, resolution, 30, random, labels, workspace);
            const std::chrono::duration<double, std::milli> wall =
                std::chrono::steady_clock::now() - start;
            const std::unordered_set<int> distinct(labels.begin(), labels.end());
            std::printf("run %d ms %.1f communities %zu\n", seed, wall.count(), distinct.size());
            if (seed == 1 && argc == 5) {
                std::ofstream out(argv[4]);
                for (const int label : labels) {
                    out << label << '\n';
                }
            }
        }
    } catch (const commpare::InputError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
