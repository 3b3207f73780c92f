#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectives/objective_id.h"
#include "search/run_result.h"
#include "search/search_settings.h"

namespace commpare {

// The environment variables that shape a run, as they were set. Read once,
// by readEnvironment, and nowhere else.
struct RunEnvironment {
    std::optional<std::string> seed;     // COMMPARE_SEED
    std::optional<std::string> threads;  // COMMPARE_THREADS
};
RunEnvironment readEnvironment();

// What was asked for one run, by the command line or by Python: the values
// of the thirteen-argument form as given (the writers echo them unchanged),
// the options and the environment. resolve() turns it into SearchSettings.
struct RunRequest {
    int exitType = 1;
    int archiveSize = 0;
    int populationSize = 0;
    int generationCount = 0;
    double crossoverRate = 0.0;
    double mutationRate = 0.0;
    std::string networkFile;
    std::string referenceFile;
    int measureType = 1;
    int selectionType = 1;
    int networkCount = 1;
    ObjectiveId firstObjective = 0;
    ObjectiveId secondObjective = 0;
    // The thirteen arguments as written (argv[0..13]) when the request came
    // from a command line; their checks read the text. Empty otherwise.
    std::vector<std::string> argumentText;

    // Worker threads asked for; nothing: COMMPARE_THREADS, else the machine's.
    std::optional<int> threads;
    // How candidates are made, as asked: "design" or "guided".
    std::string search = "design";
    // Stop once this many generations in a row add nothing beyond the front
    // (SearchSettings::convergeAfter); 0: off; nothing: the search's default
    // (convergeAfterOf).
    std::optional<int> convergeAfter;
    // Leaves the network listing and the per-generation lines off the console.
    bool quiet = false;
    // Reads the third column of the network file as the weight of each entry
    // (for a network built in memory: whether it carries weights).
    bool weights = false;
    // The ground truth of measure type 0.
    std::string truthFile = "community.txt";
    // A rule that chooses one answer in place of the selection type
    // (--select, selection="stable" or "knee"); see answerRuleRefusal.
    std::optional<AnswerRule> select;
    // Every warning about the arguments and inputs stops the run.
    bool strict = false;
    // The seed asked for (0 to 4294967295); nothing: COMMPARE_SEED, else a
    // fresh one.
    std::optional<std::int64_t> seed;
    // Whether the caller hands the network and the ground truth over in
    // memory (Python), networkFile then only naming the network, or this
    // layer reads them from their files (the command line). A reference file
    // is read when named; points in memory follow its records.
    bool inMemory = false;
    // Reference points given in memory, after those of the reference file.
    std::vector<std::pair<double, double>> referencePoints;

    RunEnvironment environment;
};

// The quiet generations after which a guided run stops when the request
// names no count. The design search runs every generation by default, so
// that its runs stay those of the published operators.
inline constexpr int kGuidedConvergeAfter = 3;

// The count a run stops after (0: every generation runs): the request's,
// else its search's default. Both doors and the writers read it here; a
// search kind other than "guided" counts as the design search (resolve()
// refuses one that is neither).
int convergeAfterOf(const RunRequest& request);

// The environment variables that shaped the run: COMMPARE_SEED unless a seed
// was asked for, COMMPARE_THREADS unless threads were; recorded in the JSON.
std::map<std::string, std::string> environmentUsed(const RunRequest& request);

// A finished run as the writers format it: what was asked and what came out.
struct CompletedRun {
    RunRequest request;
    RunResult result;
};

}  // namespace commpare
