// Times the Leiden optimiser on one network file, for setting it
// beside other implementations of modularity optimisation.
//
//   leiden_timer <network file> <runs> <resolution> <iterations> [labels file]
//
// Reads the network, then makes `runs` runs with seeds 1, 2, ... at the given
// resolution, each from singletons, iterated until stable or `iterations`
// times. Prints "run <seed> ms <wall> communities <k> quality <Q_γ>"
// per run; the labels of the first run go to the labels file, one per line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "community/leiden.h"
#include "community/random.h"
#include "model/input_error.h"
#include "model/network_reader.h"
#include "search/guided_operators.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: leiden_timer <network file> <runs> <resolution> "
                     "<iterations> [labels file]\n");
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    const double resolution = std::strtod(argv[3], nullptr);
    const int iterations = std::atoi(argv[4]);
    try {
        const commpare::Network network = commpare::mutualLinks(commpare::readNetwork(argv[1]));
        commpare::LeidenWorkspace workspace;
        std::vector<int> labels;
        for (int seed = 1; seed <= runs; ++seed) {
            commpare::RandomSource random(static_cast<std::uint32_t>(seed));
            const auto start = std::chrono::steady_clock::now();
            const int k = commpare::leidenPartition(network, resolution, iterations, random, labels,
                                                    workspace);
            const std::chrono::duration<double, std::milli> wall =
                std::chrono::steady_clock::now() - start;
            std::printf("run %d ms %.1f communities %d quality %.6f\n", seed, wall.count(), k,
                        commpare::resolutionQuality(network, labels, resolution));
            if (seed == 1 && argc == 6) {
                std::ofstream out(argv[5]);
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
