#pragma once

#include <map>
#include <string>

namespace commpare {

// How candidates are made: the published operators, or the opt-in guided ones.
enum class SearchKind { Design, Guided };

// What the command-line options and the environment add to a run. None of it
// changes the bytes a default run writes.
struct RunOptions {
    // Worker threads for evaluations; 0 means the machine's hardware threads.
    int threads = 0;
    SearchKind search = SearchKind::Design;
    // Leaves the network listing and the per-generation lines off the console.
    bool quiet = false;
    // Reads the third column of the network file as the weight of each entry.
    bool weights = false;
    // Stop once this many generations in a row add nothing beyond the front
    // (SearchSettings::convergeAfter); 0: off.
    int convergeAfter = 0;
    // The ground truth of measure type 0.
    std::string truthFile = "community.txt";
    // The environment variables that shaped the run (COMMPARE_SEED,
    // COMMPARE_THREADS), as they were set; recorded in the JSON.
    std::map<std::string, std::string> environment;
};

const char* searchName(SearchKind kind);

}  // namespace commpare
