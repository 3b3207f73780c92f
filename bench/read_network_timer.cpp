// Reads one network file as a run does (the network and its symmetry check),
// for timing the reader on its own.
//
//   read_network_timer <network file>
//
// Prints "nodes <n> entries <t> symmetric <yes|no>", then "wall <s>" and
// "processor <s>" for the reading alone. Peak memory is left to the caller
// (/usr/bin/time), since the reading is all this program does.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "model/input_error.h"
#include "model/network_reader.h"

namespace {

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_network_timer <network file>\n");
        return 2;
    }
    const auto wallStart = std::chrono::steady_clock::now();
    const double processorStart = processorSeconds();
    try {
        const commpare::Network network = commpare::readNetwork(argv[1]);
        const bool twoWay = !commpare::asymmetryWarning(network, argv[1]).has_value();
        const double processor = processorSeconds() - processorStart;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        std::printf("nodes %d entries %d symmetric %s\nwall %.3f\nprocessor %.3f\n",
                    network.nodeCount(), network.edgeCount(), twoWay ? "yes" : "no", wall.count(),
                    processor);
    } catch (const commpare::InputError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
