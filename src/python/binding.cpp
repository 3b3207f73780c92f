// commpare._core: the compiled half of the Python package. It speaks in node
// indexes 0 .. n-1 and compressed adjacency; python/commpare/api.py maps the
// caller's graphs and node ids onto that.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/individual.h"
#include "model/input_error.h"
#include "model/network.h"
#include "model/reference_file.h"
#include "objectives/objective_table.h"
#include "objectives/objectives.h"
#include "report/console_lines.h"
#include "report/run_json.h"
#include "search/evolution_run.h"
#include "search/run_checks.h"
#include "search/run_result.h"
#include "search/search_settings.h"
#include "search/seed.h"
#include "search/thread_count.h"

namespace py = pybind11;

namespace commpare {

namespace {

Network networkFrom(std::vector<int> offsets, std::vector<int> neighbours) {
    if (offsets.size() < 2 || offsets.front() != 0 ||
        offsets.back() != static_cast<int>(neighbours.size())) {
        throw py::value_error("the adjacency offsets do not match the neighbour list");
    }
    const int nodeCount = static_cast<int>(offsets.size()) - 1;
    for (std::size_t v = 1; v < offsets.size(); ++v) {
        if (offsets[v] <= offsets[v - 1]) {
            throw py::value_error("node " + std::to_string(v - 1) + " has no neighbour");
        }
    }
    for (int w : neighbours) {
        if (w < 0 || w >= nodeCount) {
            throw py::value_error("neighbour " + std::to_string(w) + " is not a node");
        }
    }
    return Network(std::move(offsets), std::move(neighbours));
}

// Genes whose decoding gives the partition: in each community a breadth-first
// tree of its induced subgraph from its smallest node, every node's gene
// naming its parent and the root's naming itself. A community that the
// network does not connect cannot be written as genes and raises ValueError.
Individual encodePartition(const Network& network, const std::vector<int>& membership) {
    const int n = network.nodeCount();
    if (static_cast<int>(membership.size()) != n) {
        throw py::value_error("the partition gives " + std::to_string(membership.size()) +
                              " labels for " + std::to_string(n) + " nodes");
    }
    std::vector<int> genes(n, -1);
    std::vector<int> queue;
    queue.reserve(n);
    std::vector<int> firstNode;  // smallest node of each label seen, by label
    for (int root = 0; root < n; ++root) {
        if (genes[root] >= 0) {
            continue;
        }
        const int label = membership[root];
        if (label < 0) {
            throw py::value_error("community labels must not be negative");
        }
        if (static_cast<int>(firstNode.size()) <= label) {
            firstNode.resize(label + 1, -1);
        }
        if (firstNode[label] >= 0) {
            throw py::value_error(
                "community " + std::to_string(label) + " is not connected in the network (nodes " +
                std::to_string(firstNode[label]) + " and " + std::to_string(root) +
                " have no path inside it); a candidate's communities are "
                "always connected");
        }
        firstNode[label] = root;
        genes[root] = root;
        queue.assign(1, root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int v = queue[head];
            for (int w : network.neighbours(v)) {
                if (genes[w] < 0 && membership[w] == label) {
                    genes[w] = v;
                    queue.push_back(w);
                }
            }
        }
    }
    Individual individual;
    individual.mutableGenes() = std::move(genes);
    return individual;
}

std::vector<double> evaluatePartition(std::vector<int> offsets, std::vector<int> neighbours,
                                      const std::vector<int>& membership,
                                      const std::vector<int>& ids) {
    for (int id : ids) {
        if (!isKnownObjective(id)) {
            throw py::value_error("objective " + std::to_string(id) + " is not in the table");
        }
    }
    const Network network = networkFrom(std::move(offsets), std::move(neighbours));
    Individual individual = encodePartition(network, membership);
    std::vector<double> values;
    values.reserve(ids.size());
    py::gil_scoped_release unlocked;
    // Objective messages ("Out of Memory", ...) are dropped: the module
    // prints nothing unless asked.
    ObjectiveEvaluator evaluator(nullptr);
    for (int id : ids) {
        values.push_back(evaluator.evaluate(id, individual, network));
    }
    return values;
}

// Everything of a run that Python sets, besides the network.
struct RunRequest {
    SearchSettings settings;
    // What the JSON document echoes: the thirteen arguments a command line
    // would give for this run, and its options.
    RunParameters parameters;
    RunOptions options;
    std::vector<std::pair<double, double>> referencePoints;
    std::optional<std::string> referenceFile;
    std::vector<std::vector<int>> groundTruth;
    std::optional<std::uint32_t> seed;
    // Threads asked for; none: COMMPARE_THREADS, else the machine's.
    std::optional<int> threads;
    bool verbose = false;
};

std::vector<ReferencePoint> referencesOf(const RunRequest& request) {
    std::vector<ReferencePoint> points;
    if (request.referenceFile) {
        // Opened for reading and update, as the command line opens it.
        const std::string& name = *request.referenceFile;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(name.c_str(), "r+"),
                                                               &std::fclose);
        if (!stream) {
            throw py::value_error(name + ": cannot open the reference file (" +
                                  std::strerror(errno) +
                                  "); it must exist and be writable whatever the selection");
        }
        points = readReferenceFile(stream.get());
    }
    for (const auto& [first, second] : request.referencePoints) {
        points.push_back(ReferencePoint{0, 0, first, second, 0});
    }
    return points;
}

py::object optionalNumber(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// The result as plain Python values; `warnings` are the input's, the result's are added.
py::dict resultAsDict(const RunResult& result, std::vector<std::string> warnings) {
    py::list front;
    for (const FrontMember& member : result.front) {
        py::dict entry;
        entry["raw"] = py::make_tuple(member.raw.first, member.raw.second);
        entry["rescaled"] = py::make_tuple(member.rescaled.first, member.rescaled.second);
        entry["Q"] = member.q;
        entry["distance"] = member.distance;
        entry["membership"] = member.membership;
        entry["community_count"] = member.communityCount;
        entry["NMI"] = optionalNumber(member.nmi);
        front.append(entry);
    }
    py::dict out;
    out["front"] = front;
    out["selected"] = result.selected;
    if (result.reported) {
        const ReportedSolution& r = *result.reported;
        py::dict reported;
        reported["index"] = r.index;
        reported["NMI"] = optionalNumber(r.NMI);
        reported["CommNum"] = r.CommNum;
        reported["cnAve"] = r.cnAve;
        reported["cnDiff"] = r.cnDiff;
        out["reported"] = reported;
    } else {
        out["reported"] = py::none();
    }
    out["pearson"] = result.pearsonAverage;
    out["seed"] = result.seed;
    out["threads"] = result.threads;
    out["generations_run"] = result.generationsRun;
    out["elapsed_ms"] = result.elapsedTicks;
    out["json"] = runJson(result);
    for (std::string& warning : resultWarnings(result)) {
        warnings.push_back(std::move(warning));
    }
    out["warnings"] = warnings;
    return out;
}

// Runs the search with the GIL released. After each generation the observer
// takes the GIL back to call `progress` and to let Python handle a pending
// signal; an exception from either stops the run and is raised from here.
py::dict runSearch(std::vector<int> offsets, std::vector<int> neighbours, const RunRequest& request,
                   const py::object& progress) {
    if (auto reason = endlessLoopReason(request.settings)) {
        throw py::value_error(*reason);
    }
    RunInputs inputs;
    RunOptions options = request.options;
    inputs.settings = request.settings;
    inputs.network = networkFrom(std::move(offsets), std::move(neighbours));
    inputs.referenceData = referencesOf(request);
    for (const std::vector<int>& members : request.groundTruth) {
        inputs.groundTruth.push_back(Community{members});
    }
    // Seed and threads come from the environment as on the command line, when not given.
    try {
        const char* seedVariable = std::getenv("COMMPARE_SEED");
        if (!request.seed && seedVariable != nullptr) {
            options.environment["COMMPARE_SEED"] = seedVariable;
        }
        inputs.settings.seed = request.seed ? *request.seed : chooseSeed(seedVariable);
        int threads = request.threads.value_or(0);
        const char* threadsVariable = std::getenv("COMMPARE_THREADS");
        if (!request.threads && threadsVariable != nullptr) {
            threads = parseThreadCount(threadsVariable, "COMMPARE_THREADS");
            options.environment["COMMPARE_THREADS"] = threadsVariable;
        }
        options.threads = resolveThreadCount(threads);
        inputs.settings.threads = options.threads;
    } catch (const InputError& error) {
        throw py::value_error(error.what());
    }
    // Points given in memory are named "reference" in the warnings.
    RunParameters named = request.parameters;
    if (!request.referenceFile) {
        named.referenceFile = "reference";
    }
    const std::vector<std::string> inputNotes =
        inputWarnings(named, inputs.network, inputs.referenceData);

    std::optional<py::error_already_set> stop;
    RunObserver observer = request.verbose ? consoleObserver(stdout, true) : RunObserver{};
    const int generations = request.parameters.generationCount;
    observer.onGeneration = [&](int done) {
        py::gil_scoped_acquire locked;
        try {
            if (!progress.is_none()) {
                progress(done, generations);
            }
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
        } catch (py::error_already_set& error) {
            stop.emplace(std::move(error));
            return false;
        }
        return true;
    };

    std::optional<RunResult> result;
    {
        py::gil_scoped_release unlocked;
        try {
            result = runEvolution(inputs, observer);
        } catch (const RunCancelled&) {
        }
        if (request.verbose) {
            std::fflush(stdout);
        }
    }
    if (stop) {
        throw std::move(*stop);
    }
    if (!result) {
        throw std::runtime_error("the run stopped without a result");
    }
    result->parameters = request.parameters;
    result->options = options;
    return resultAsDict(*result, inputNotes);
}

SelectionType selectionTypeOf(const std::string& name) {
    if (name == "archive") {
        return SelectionType::Archive;
    }
    if (name == "max-modularity") {
        return SelectionType::MaxModularity;
    }
    if (name == "max-distance") {
        return SelectionType::MaxDistance;
    }
    throw py::value_error("selection '" + name +
                          "' selects nothing; use 'archive' (list the archive), "
                          "'max-modularity' (maximum modularity) or 'max-distance' (maximum "
                          "distance)");
}

SearchKind searchKindOf(const std::string& name) {
    if (name == "design") {
        return SearchKind::Design;
    }
    if (name == "guided") {
        return SearchKind::Guided;
    }
    throw py::value_error("search: expected design or guided, got '" + name + "'");
}

}  // namespace

}  // namespace commpare

PYBIND11_MODULE(_core, module) {
    using namespace commpare;
    module.doc() = "The compiled half of commpare: node indexes 0 .. n-1, compressed adjacency.";
    module.attr("version") = COMMPARE_VERSION;
    module.def(
        "objective_table", [] { return objectiveTable(); },
        "The objective table as `commpare --objectives` prints it.");
    module.def("evaluate", &evaluatePartition, py::arg("offsets"), py::arg("neighbours"),
               py::arg("membership"), py::arg("ids"),
               "The values of the objectives `ids` for the partition `membership` (community "
               "label per node), computed as a run computes its candidates'.");
    module.def(
        "run",
        [](std::vector<int> offsets, std::vector<int> neighbours, std::pair<int, int> objectives,
           int archiveSize, int population, int generations, double crossover, double mutation,
           const std::string& selection, std::string networkName,
           std::vector<std::pair<double, double>> referencePoints,
           std::optional<std::string> referenceFile, std::vector<std::vector<int>> groundTruth,
           std::optional<std::string> truthName, std::optional<std::uint32_t> seed,
           std::optional<int> threads, const std::string& search, bool verbose,
           py::object progress) {
            RunRequest request;
            RunParameters& p = request.parameters;
            p.exitType = 1;
            p.archiveSize = archiveSize;
            p.populationSize = population;
            p.generationCount = generations;
            p.crossoverRate = crossover;
            p.mutationRate = mutation;
            p.networkFile = std::move(networkName);
            p.referenceFile = referenceFile.value_or("");
            p.measureType =
                static_cast<int>(truthName ? MeasureType::GroundTruth : MeasureType::None);
            p.selectionType = static_cast<int>(selectionTypeOf(selection));
            p.networkCount = 1;
            p.firstObjective = objectives.first;
            p.secondObjective = objectives.second;
            SearchSettings& s = request.settings;
            s.archiveSize = archiveSize;
            s.populationSize = population;
            s.generationCount = generations;
            s.crossoverRate = crossover;
            s.mutationRate = mutation;
            s.firstObjective = objectives.first;
            s.secondObjective = objectives.second;
            s.selection = selectionTypeOf(selection);
            s.measure = truthName ? MeasureType::GroundTruth : MeasureType::None;
            s.search = searchKindOf(search);
            request.threads = threads;
            request.options.truthFile = truthName.value_or("");
            request.options.search = s.search;
            request.referencePoints = std::move(referencePoints);
            request.referenceFile = std::move(referenceFile);
            request.groundTruth = std::move(groundTruth);
            request.seed = seed;
            request.verbose = verbose;
            return runSearch(std::move(offsets), std::move(neighbours), request, progress);
        },
        py::arg("offsets"), py::arg("neighbours"), py::arg("objectives"), py::arg("archive_size"),
        py::arg("population"), py::arg("generations"), py::arg("crossover"), py::arg("mutation"),
        py::arg("selection"), py::arg("network_name"), py::arg("reference_points"),
        py::arg("reference_file"), py::arg("ground_truth"), py::arg("truth_name"), py::arg("seed"),
        py::arg("threads"), py::arg("search"), py::arg("verbose"), py::arg("progress"),
        "One run of the search; the result as plain Python values, its JSON document under "
        "'json'.");
}
