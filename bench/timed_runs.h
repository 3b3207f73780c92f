#pragma once

// The loop the label propagation and optimiser timers share: runs with seeds
// 1, 2, ... on one network read from a file, each timed, the first run's
// labels written out on request.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "community/random.h"
#include "model/input_error.h"
#include "model/network.h"

namespace commpare::bench {

// Reads the network (read(fileName)), then for each seed from 1 to `runs`
// calls run(network, random, labels) and prints "run <seed> ms <wall>", then
// what describe(network, labels, result) returns, on one line. The labels of
// the first run go to labelsFile, one per line, when it is not empty. Returns
// the process's exit status: 1, with the reader's message, for a file that
// cannot be read.
template <typename Read, typename Run, typename Describe>
int timedRuns(const char* fileName, int runs, const std::string& labelsFile, Read&& read, Run&& run,
              Describe&& describe) {
    try {
        const Network network = read(fileName);
        std::vector<int> labels;
        for (int seed = 1; seed <= runs; ++seed) {
            RandomSource random(static_cast<std::uint32_t>(seed));
            const auto start = std::chrono::steady_clock::now();
            const auto result = run(network, random, labels);
            const std::chrono::duration<double, std::milli> wall =
                std::chrono::steady_clock::now() - start;
            std::printf("run %d ms %.1f %s\n", seed, wall.count(),
                        describe(network, labels, result).c_str());
            if (seed == 1 && !labelsFile.empty()) {
                std::ofstream out(labelsFile);
                for (const int label : labels) {
                    out << label << '\n';
                }
            }
        }
    } catch (const InputError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace commpare::bench
