#pragma once

// Small seeded runs on the karate club example (archive 20, population 20,
// 5 generations, objectives 16 and 17), each in a sandbox of its own holding
// copies of karate.txt, community.txt and reference.txt. karateRun() runs a
// configuration once per test program and keeps the sandbox, so the tests that
// read the same run share it; runKarate() always runs afresh.

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "plain_reference.h"
#include "run_helpers.h"

namespace commpare::e2e {

inline std::filesystem::path karateFile(const char* name) {
    return std::filesystem::path(COMMPARE_EXAMPLES) / "karate" / name;
}

// A sandbox holding the karate example's three files.
inline std::unique_ptr<Sandbox> karateSandbox() {
    auto box = std::make_unique<Sandbox>();
    for (const char* name : {"karate.txt", "community.txt", "reference.txt"}) {
        box->copyIn(karateFile(name));
    }
    return box;
}

struct KarateRun {
    std::unique_ptr<Sandbox> box;
    RunArguments arguments;
    RunOutcome outcome;
    std::string results;  // the results file's text
    std::string json;     // the JSON summary's text
};

inline std::unique_ptr<KarateRun> runKarate(int selectionType, int measureType,
                                            const std::string& seed) {
    auto run = std::make_unique<KarateRun>();
    run->box = karateSandbox();
    run->arguments.selectionType = std::to_string(selectionType);
    run->arguments.measureType = std::to_string(measureType);
    run->outcome = run->box->run(run->arguments.list(), seeded(seed));
    if (run->box->exists(run->arguments.resultFileName())) {
        run->results = run->box->read(run->arguments.resultFileName());
    }
    if (run->box->exists(run->arguments.jsonFileName())) {
        run->json = run->box->read(run->arguments.jsonFileName());
    }
    return run;
}

inline const KarateRun& karateRun(int selectionType, int measureType,
                                  const std::string& seed = "7") {
    static std::map<std::tuple<int, int, std::string>, std::unique_ptr<KarateRun>> runs;
    auto& run = runs[{selectionType, measureType, seed}];
    if (!run) {
        run = runKarate(selectionType, measureType, seed);
    }
    return *run;
}

// The JSON summary of a run, or a discarded value (and a failure) when it does
// not parse.
inline nlohmann::json parsedJson(const KarateRun& run) {
    nlohmann::json document = nlohmann::json::parse(run.json, nullptr, false);
    if (document.is_discarded()) {
        ADD_FAILURE() << "the JSON summary does not parse:\n" << run.json.substr(0, 400);
    }
    return document;
}

// The karate network read straight from the example file.
struct KarateNetwork {
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::vector<double>> adjacency;
    std::string groundTruth;  // community.txt
};

inline const KarateNetwork& karateNetwork() {
    static const KarateNetwork network = [] {
        KarateNetwork n;
        n.pairs = networkPairs(readFile(karateFile("karate.txt")));
        n.adjacency = denseAdjacency(n.pairs, 34);
        n.groundTruth = readFile(karateFile("community.txt"));
        return n;
    }();
    return network;
}

}  // namespace commpare::e2e
