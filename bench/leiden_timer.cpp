// Times the Leiden optimiser on one network file, for setting it
// beside other implementations of modularity optimisation.
//
//   leiden_timer <network file> <runs> <resolution> <iterations> [labels file]
//
// Reads the network, then makes `runs` runs with seeds 1, 2, ... at the given
// resolution, each from singletons, iterated until stable or `iterations`
// times. Prints "run <seed> ms <wall> communities <k> quality <Q_γ>"
// per run; the labels of the first run go to the labels file, one per line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "community/leiden.h"
#include "model/network_reader.h"
#include "search/guided_operators.h"
#include "timed_runs.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: leiden_timer <network file> <runs> <resolution> "
                     "<iterations> [labels file]\n");
        return 2;
    }
    const double resolution = std::strtod(argv[3], nullptr);
    const int iterations = std::atoi(argv[4]);
    commpare::LeidenWorkspace workspace;
    return commpare::bench::timedRuns(
        argv[1], std::atoi(argv[2]), argc == 6 ? argv[5] : "",
        [](const char* file) { return commpare::mutualLinks(commpare::readNetwork(file)); },
        [&](const commpare::Network& network, commpare::RandomSource& random,
            std::vector<int>& labels) {
            return commpare::leidenPartition(network, resolution, iterations, random, labels,
                                             workspace);
        },
        [&](const commpare::Network& network, const std::vector<int>& labels, int k) {
            char quality[64];
            std::snprintf(quality, sizeof quality, "%.6f",
                          commpare::resolutionQuality(network, labels, resolution));
            return "communities " + std::to_string(k) + " quality " + quality;
        });
}
