// commpare._core: the compiled half of the Python package. It speaks in node
// indexes 0 .. n-1 and compressed adjacency; python/commpare/api.py maps the
// caller's graphs and node ids onto that.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/decoded_partition.h"
#include "model/individual.h"
#include "model/input_error.h"
#include "model/network.h"
#include "model/reference_file.h"
#include "objectives/objective_table.h"
#include "objectives/objectives.h"
#include "python/edge_list_network.h"
#include "python/python_graphs.h"
#include "report/console_lines.h"
#include "report/run_json.h"
#include "search/answer_rules.h"
#include "search/evolution_run.h"
#include "search/run_checks.h"
#include "search/run_result.h"
#include "search/search_settings.h"
#include "search/seed.h"
#include "search/thread_count.h"

namespace py = pybind11;

namespace commpare {

namespace {

// A network built from edge arrays, held by Python between calls. A run
// borrows the adjacency (moved into the run's inputs and back), so it is never
// copied; `inRun` refuses a second run of the same network meanwhile.
struct NetworkHandle {
    EdgeListNetwork built;
    bool inRun = false;
};

// Moves the handle's network into `target` and back when it goes out of scope.
class BorrowedNetwork {
  public:
    BorrowedNetwork(NetworkHandle& handle, Network& target) : handle_(handle), target_(target) {
        if (handle_.inRun) {
            throw py::value_error("this network is in a run on another thread");
        }
        handle_.inRun = true;
        target_ = std::move(handle_.built.network);
    }
    ~BorrowedNetwork() {
        handle_.built.network = std::move(target_);
        handle_.inRun = false;
    }
    BorrowedNetwork(const BorrowedNetwork&) = delete;
    BorrowedNetwork& operator=(const BorrowedNetwork&) = delete;

  private:
    NetworkHandle& handle_;
    Network& target_;
};

std::shared_ptr<NetworkHandle> networkFromArrays(
    int nodeCount,
    const py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>& sources,
    const py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>& targets,
    const std::optional<py::array_t<double, py::array::c_style | py::array::forcecast>>& weights) {
    if (sources.ndim() != 1 || targets.ndim() != 1 || (weights && weights->ndim() != 1)) {
        throw py::value_error("sources, targets and weights must be one-dimensional arrays");
    }
    const std::span<const std::int32_t> from(sources.data(),
                                             static_cast<std::size_t>(sources.size()));
    const std::span<const std::int32_t> to(targets.data(),
                                           static_cast<std::size_t>(targets.size()));
    std::optional<std::span<const double>> weightSpan;
    if (weights) {
        weightSpan = {weights->data(), static_cast<std::size_t>(weights->size())};
    }
    auto handle = std::make_shared<NetworkHandle>();
    py::gil_scoped_release unlocked;
    try {
        handle->built = networkFromEdges(nodeCount, from, to, weightSpan);
    } catch (const std::invalid_argument& error) {
        py::gil_scoped_acquire locked;
        throw py::value_error(error.what());
    }
    return handle;
}

// A read-only array over `values`, kept alive by `owner`.
template <typename T>
py::array arrayView(const std::vector<T>& values, const py::object& owner) {
    py::array_t<T> view({static_cast<py::ssize_t>(values.size())}, {sizeof(T)}, values.data(),
                        owner);
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

// The partition of a labelling (a community label per node, from 0): any
// labelling, whether or not the network connects each community.
DecodedPartition partitionOf(const Network& network, const std::vector<int>& membership) {
    const int n = network.nodeCount();
    if (static_cast<int>(membership.size()) != n) {
        throw py::value_error("the partition gives " + std::to_string(membership.size()) +
                              " labels for " + std::to_string(n) + " nodes");
    }
    for (const int label : membership) {
        if (label < 0) {
            throw py::value_error("community labels must not be negative");
        }
    }
    DecodedPartition partition;
    partition.assignLabels(membership);
    return partition;
}

std::vector<double> evaluatePartition(const NetworkHandle& handle,
                                      const std::vector<int>& membership,
                                      const std::vector<int>& ids) {
    for (int id : ids) {
        if (!isKnownObjective(id)) {
            throw py::value_error("objective " + std::to_string(id) + " is not in the table");
        }
    }
    if (handle.inRun) {
        throw py::value_error("this network is in a run on another thread");
    }
    const Network& network = handle.built.network;
    for (const int id : ids) {
        if (auto refusal = weightRefusal(id, network)) {
            throw py::value_error(refusal->reason);
        }
    }
    const DecodedPartition partition = partitionOf(network, membership);
    std::vector<double> values;
    values.reserve(ids.size());
    py::gil_scoped_release unlocked;
    // Objective messages ("Out of Memory", ...) are dropped: the module
    // prints nothing unless asked.
    ObjectiveEvaluator evaluator(nullptr);
    for (int id : ids) {
        values.push_back(evaluator.evaluate(id, partition, network));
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

// A finished run as Python holds it: the figures of every member are read
// through it when asked, so that no member's membership becomes Python
// values before someone reads it. Each member keeps its membership once
// (the decoded genes; the genes themselves are dropped, as only the
// results file's listing uses them).
struct RunOutput {
    RunResult result;
    std::vector<std::string> warnings;
};

py::tuple memberFigures(const FrontMember& member) {
    return py::make_tuple(
        py::make_tuple(member.raw.first, member.raw.second),
        py::make_tuple(member.rescaled.first, member.rescaled.second), member.q, member.distance,
        member.communityCount, optionalNumber(member.nmi), member.dominated,
        member.duplicateOf ? py::object(py::int_(*member.duplicateOf)) : py::object(py::none()));
}

py::object reportedFigures(const RunResult& result) {
    if (!result.reported) {
        return py::none();
    }
    const ReportedSolution& r = *result.reported;
    py::dict reported;
    reported["index"] = r.index;
    reported["NMI"] = optionalNumber(r.NMI);
    reported["CommNum"] = r.CommNum;
    reported["cnAve"] = r.cnAve;
    reported["cnDiff"] = r.cnDiff;
    return reported;
}

// (member, gamma low, gamma high, communities, Q, gamma-hat or None, stable) of
// each member of the resolution profile, in order of gamma.
py::list profileFigures(const RunResult& result) {
    py::list entries;
    for (const ProfileEntry& e : result.profile) {
        entries.append(py::make_tuple(e.member, e.gammaLow, e.gammaHigh, e.communities, e.q,
                                      optionalNumber(e.gammaHat), e.stable));
    }
    return entries;
}

void bindRunOutput(py::module_& module) {
    py::class_<RunOutput, std::shared_ptr<RunOutput>>(module, "RunOutput",
                                                      "A finished run; members are read by index.")
        .def_property_readonly("size", [](const RunOutput& o) { return o.result.front.size(); })
        .def(
            "figures",
            [](const RunOutput& o) {
                py::list figures;
                for (const FrontMember& member : o.result.front) {
                    figures.append(memberFigures(member));
                }
                return figures;
            },
            "(raw, rescaled, Q, distance, community count, NMI, dominated, duplicateOf) of "
            "every member, in archive order.")
        .def(
            "membership",
            [](const RunOutput& o, std::size_t index) {
                if (index >= o.result.front.size()) {
                    throw py::index_error("no member " + std::to_string(index));
                }
                return o.result.front[index].membership;
            },
            py::arg("index"), "The community index of each node of one member.")
        .def(
            "json",
            [](const RunOutput& o, std::string nodeLabels) {
                RunJsonExtras extras;
                extras.everyMembership = true;
                extras.nodeLabels = std::move(nodeLabels);
                return runJson(o.result, extras);
            },
            py::arg("node_labels"),
            "The run's JSON document with every membership and the node labels given as a "
            "JSON array text.")
        .def_property_readonly("selected", [](const RunOutput& o) { return o.result.selected; })
        .def_property_readonly("reported",
                               [](const RunOutput& o) { return reportedFigures(o.result); })
        .def_property_readonly("profile",
                               [](const RunOutput& o) { return profileFigures(o.result); })
        .def(
            "choose",
            [](const RunOutput& o, const std::string& name) {
                const std::optional<AnswerRule> rule = answerRuleOf(name);
                if (!rule) {
                    throw py::value_error("no rule '" + name + "'; use 'stable' or 'knee'");
                }
                const RunParameters& p = o.result.parameters;
                if (auto reason = answerRuleRefusal(*rule, p.firstObjective, p.secondObjective)) {
                    throw py::value_error(*reason);
                }
                const RuleChoice choice =
                    chooseByRule(*rule, o.result.front, o.result.profile, o.result.nodeCount);
                return py::make_tuple(
                    choice.index >= 0 ? py::object(py::int_(choice.index)) : py::object(py::none()),
                    choice.note);
            },
            py::arg("rule"),
            "(archive index or None, note) of the member a rule chooses on the finished run.")
        .def_property_readonly("selection_note",
                               [](const RunOutput& o) { return o.result.selectionNote; })
        .def_property_readonly("pearson",
                               [](const RunOutput& o) { return o.result.pearsonAverage; })
        .def_property_readonly("seed", [](const RunOutput& o) { return o.result.seed; })
        .def_property_readonly("threads", [](const RunOutput& o) { return o.result.threads; })
        .def_property_readonly("generations_run",
                               [](const RunOutput& o) { return o.result.generationsRun; })
        .def_property_readonly("elapsed_ms",
                               [](const RunOutput& o) { return o.result.elapsedTicks; })
        .def_property_readonly("stop",
                               [](const RunOutput& o) -> py::object {
                                   if (!o.result.convergence) {
                                       return py::none();
                                   }
                                   py::dict stop;
                                   stop["reason"] = o.result.convergence->converged
                                                        ? "converged"
                                                        : "generation cap";
                                   stop["generations"] = o.result.generationsRun;
                                   stop["quiet_generations"] =
                                       o.result.convergence->quietGenerations;
                                   return std::move(stop);
                               })
        .def_property_readonly("warnings", [](const RunOutput& o) { return o.warnings; });
}

std::shared_ptr<RunOutput> outputOf(RunResult result, std::vector<std::string> warnings) {
    auto output = std::make_shared<RunOutput>();
    for (FrontMember& member : result.front) {
        member.genes = std::vector<int>();
    }
    for (std::string& warning : resultWarnings(result)) {
        warnings.push_back(std::move(warning));
    }
    output->result = std::move(result);
    output->warnings = std::move(warnings);
    return output;
}

// Runs the search with the GIL released. After each generation the observer
// takes the GIL back to call `progress` and to let Python handle a pending
// signal; an exception from either stops the run and is raised from here.
std::shared_ptr<RunOutput> runSearch(NetworkHandle& handle, const RunRequest& request,
                                     const py::object& progress) {
    if (auto reason = endlessLoopReason(request.settings)) {
        throw py::value_error(*reason);
    }
    RunInputs inputs;
    RunOptions options = request.options;
    inputs.settings = request.settings;
    const BorrowedNetwork borrowed(handle, inputs.network);
    options.weights = inputs.network.weighted();
    for (const ObjectiveId id :
         {request.settings.firstObjective, request.settings.secondObjective}) {
        if (auto refusal = weightRefusal(id, inputs.network)) {
            throw py::value_error(refusal->reason);
        }
    }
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
    return outputOf(std::move(*result), inputNotes);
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
                          "'max-modularity' (maximum modularity), 'max-distance' (maximum "
                          "distance), 'stable' (the widest-ranging stable member of the "
                          "resolution profile) or 'knee' (the knee of the front)");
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
    bindRunOutput(module);
    module.def(
        "objective_table", [] { return objectiveTable(); },
        "The objective table as `commpare --objectives` prints it.");
    py::class_<NetworkHandle, std::shared_ptr<NetworkHandle>>(
        module, "Network",
        "A network in compressed adjacency: every edge both ways, neighbours ascending, "
        "no self-loops or repeats; nodes without edges keep empty lists.")
        .def_property_readonly("node_count",
                               [](const NetworkHandle& h) { return h.built.network.nodeCount(); })
        .def_property_readonly("entry_count",
                               [](const NetworkHandle& h) { return h.built.network.edgeCount(); })
        .def_property_readonly("self_loops",
                               [](const NetworkHandle& h) { return h.built.selfLoops; })
        .def_property_readonly("repeats", [](const NetworkHandle& h) { return h.built.repeats; })
        .def_property_readonly(
            "offsets",
            [](const py::object& self) {
                return arrayView(self.cast<const NetworkHandle&>().built.network.offsets(), self);
            },
            "Node v's neighbours are neighbours[offsets[v]:offsets[v + 1]] (read-only view).")
        .def_property_readonly(
            "neighbours",
            [](const py::object& self) {
                return arrayView(self.cast<const NetworkHandle&>().built.network.neighbourList(),
                                 self);
            })
        .def_property_readonly("weights",
                               [](const py::object& self) -> py::object {
                                   const NetworkHandle& handle = self.cast<const NetworkHandle&>();
                                   if (!handle.built.weighted) {
                                       return py::none();
                                   }
                                   return arrayView(handle.built.network.weightList(), self);
                               })
        .def_property_readonly(
            "total_weight",
            [](const NetworkHandle& h) -> py::object {
                return h.built.weighted ? py::object(py::float_(h.built.network.totalWeight()))
                                        : py::object(py::none());
            },
            "The weights of all adjacency entries summed (each edge's twice), or None.");
    module.def("dictionary_neighbours", &dictionaryNeighbours, py::arg("adjacency"),
               py::arg("index"), py::arg("entries"),
               "The neighbours of a dict of dicts (networkx's adjacency) as node indexes, row "
               "after row: through `index` (node -> index), or the nodes themselves when None.");
    module.def("pair_list_indexes", &pairListIndexes, py::arg("pairs"), py::arg("node_count"),
               "A list of 2-tuples of node indexes (igraph's get_edgelist()) as an m x 2 array.");
    module.def("network_from_edges", &networkFromArrays, py::arg("node_count"), py::arg("sources"),
               py::arg("targets"), py::arg("weights") = py::none(),
               "The network of the undirected edges (sources[i], targets[i]) between node indexes "
               "0 .. node_count-1, with an optional weight per edge. Self-loops and repeats are "
               "dropped and counted; a node may have no edge.");
    module.def("evaluate", &evaluatePartition, py::arg("network"), py::arg("membership"),
               py::arg("ids"),
               "The values of the objectives `ids` for the partition `membership` (community "
               "label per node), computed as a run computes its candidates'.");
    module.def(
        "run",
        [](NetworkHandle& network, std::pair<int, int> objectives, int archiveSize, int population,
           int generations, double crossover, double mutation, const std::string& selection,
           std::string networkName, std::vector<std::pair<double, double>> referencePoints,
           std::optional<std::string> referenceFile, std::vector<std::vector<int>> groundTruth,
           std::optional<std::string> truthName, std::optional<std::uint32_t> seed,
           std::optional<int> threads, const std::string& search, bool verbose,
           py::object progress, int converge) {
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
            // A rule chooses its answer in place of a selection type; the
            // member of highest Q is what it falls back on.
            const std::optional<AnswerRule> rule = answerRuleOf(selection);
            if (rule) {
                if (auto reason = answerRuleRefusal(*rule, objectives.first, objectives.second)) {
                    throw py::value_error("selection '" + selection + "': " + *reason);
                }
            }
            p.selectionType =
                static_cast<int>(rule ? SelectionType::MaxModularity : selectionTypeOf(selection));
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
            s.selection = rule ? std::nullopt : std::optional(selectionTypeOf(selection));
            s.rule = rule;
            s.measure = truthName ? MeasureType::GroundTruth : MeasureType::None;
            s.search = searchKindOf(search);
            s.convergeAfter = converge;
            request.options.convergeAfter = converge;
            request.threads = threads;
            request.options.truthFile = truthName.value_or("");
            request.options.search = s.search;
            request.options.select = rule;
            request.referencePoints = std::move(referencePoints);
            request.referenceFile = std::move(referenceFile);
            request.groundTruth = std::move(groundTruth);
            request.seed = seed;
            request.verbose = verbose;
            return runSearch(network, request, progress);
        },
        py::arg("network"), py::arg("objectives"), py::arg("archive_size"), py::arg("population"),
        py::arg("generations"), py::arg("crossover"), py::arg("mutation"), py::arg("selection"),
        py::arg("network_name"), py::arg("reference_points"), py::arg("reference_file"),
        py::arg("ground_truth"), py::arg("truth_name"), py::arg("seed"), py::arg("threads"),
        py::arg("search"), py::arg("verbose"), py::arg("progress"), py::arg("converge") = 0,
        "One run of the search, as a RunOutput.");
}
