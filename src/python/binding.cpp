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
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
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
#include "request/load_inputs.h"
#include "request/option_values.h"
#include "request/run_checks.h"
#include "request/run_request.h"
#include "search/answer_rules.h"
#include "search/evolution_run.h"
#include "search/resolution_profile.h"

namespace py = pybind11;

namespace commpare {

namespace {

// A network built from edge arrays, held by Python between calls. A run
// borrows the adjacency (moved into the run's inputs and back), so it is never
// copied; `inRun` refuses a second run of the same network meanwhile.
struct NetworkHandle {
    // Besides the network this holds the counts of dropped edges and the weighted flag. A run
    // moves out the network member alone, so those others stay in place meanwhile.
    EdgeListNetwork built;
    bool inRun = false;
};

// Moves the handle's network into `target` and back when it goes out of scope.
class BorrowedNetwork {
  public:
    // Both references are kept, not copied, so the handle and the target must outlive this object.
    // The caller holds the GIL, which keeps another Python thread from getting between the test of
    // the flag and its setting.
    BorrowedNetwork(NetworkHandle& handle, Network& target) : handle_(handle), target_(target) {
        // Thrown before the flag is touched. A constructor that throws runs no destructor, so the
        // refusal leaves the flag of the run in progress as it is and moves nothing back.
        if (handle_.inRun) {
            throw py::value_error("this network is in a run on another thread");
        }
        handle_.inRun = true;
        target_ = std::move(handle_.built.network);
    }
    // Runs on every way out of the borrowing scope, exceptions included, so a failed or cancelled
    // run still gives the network back. The network returns first and the flag is cleared after
    // it, so a cleared flag means the handle holds its network again.
    ~BorrowedNetwork() {
        handle_.built.network = std::move(target_);
        handle_.inRun = false;
    }
    // A copy would move the target back a second time, overwriting the returned network with one
    // already moved from.
    BorrowedNetwork(const BorrowedNetwork&) = delete;
    BorrowedNetwork& operator=(const BorrowedNetwork&) = delete;

  private:
    NetworkHandle& handle_;
    Network& target_;
};

// Wraps the arrays in spans without copying them and builds the network with the GIL released. The
// array types make pybind11 hand over contiguous data of the right element type, converting the
// caller's array where needed, which is what lets a pointer and a size describe each one.
std::shared_ptr<NetworkHandle> networkFromArrays(
    int nodeCount,
    const py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>& sources,
    const py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>& targets,
    const std::optional<py::array_t<double, py::array::c_style | py::array::forcecast>>& weights) {
    // The sizes below count all elements whatever the shape, so an m x 2 array would pass as 2m
    // node indexes, and a scalar, with no dimension, as one.
    if (sources.ndim() != 1 || targets.ndim() != 1 || (weights && weights->ndim() != 1)) {
        throw py::value_error("sources, targets and weights must be one-dimensional arrays");
    }
    const std::span<const std::int32_t> from(sources.data(),
                                             static_cast<std::size_t>(sources.size()));
    const std::span<const std::int32_t> to(targets.data(),
                                           static_cast<std::size_t>(targets.size()));
    // An empty optional means that no weights were given, which differs from a given array of
    // length zero.
    std::optional<std::span<const double>> weightSpan;
    if (weights) {
        weightSpan = {weights->data(), static_cast<std::size_t>(weights->size())};
    }
    auto handle = std::make_shared<NetworkHandle>();
    // The spans point into arrays that the call's arguments keep alive, so the build needs nothing
    // from Python and other threads can run during it.
    py::gil_scoped_release unlocked;
    try {
        handle->built = networkFromEdges(nodeCount, from, to, weightSpan);
    } catch (const std::invalid_argument& error) {
        // The GIL is still released in this handler, since the releasing object outlives the try
        // block. It is taken while the ValueError is built and given back during unwinding, before
        // the outer object restores it for the caller.
        py::gil_scoped_acquire locked;
        throw py::value_error(error.what());
    }
    return handle;
}

// A read-only array over `values`, kept alive by `owner`.
template <typename T>
py::array arrayView(const std::vector<T>& values, const py::object& owner) {
    // Given an owner, pybind11 wraps the vector's memory instead of copying it, and the array
    // holds a reference to the owner. Without that reference the array could outlast the vector it
    // points into.
    py::array_t<T> view({static_cast<py::ssize_t>(values.size())}, {sizeof(T)}, values.data(),
                        owner);
    // pybind11 marks such an array writeable although the data pointer is const, so the flag is
    // cleared by hand; otherwise Python code could change the adjacency under the network.
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

// The partition of a labelling (a community label per node, from 0): any
// labelling, whether or not the network connects each community.
DecodedPartition partitionOf(const Network& network, const std::vector<int>& membership) {
    // Both checks come before the labels are handed on: one label for each node, and none below 0.
    // For 3 nodes, {0, 0, 1} passes, {0, 1} is refused for its length and {0, -1, 1} for its sign.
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

// Raised with (entry, message) when an objective cannot read the network's
// weights; api.py names the edge at fault in the caller's node ids.
PyObject* weightRefusalType = nullptr;

// PyErr_SetObject takes its own reference to the tuple, so the temporary may go. Python unpacks a
// tuple value into the exception's arguments, so args[0] is the entry and args[1] the message. The
// throw must follow at once, because error_already_set picks up the error that is pending at that
// moment.
[[noreturn]] void raiseWeightRefusal(const Diagnostic& refusal) {
    PyErr_SetObject(weightRefusalType, py::make_tuple(refusal.entry, refusal.text).ptr());
    throw py::error_already_set();
}

// Refusals come in a fixed order: unknown ids, a network in use, unreadable weights, then a bad
// membership. The first that applies is the one the caller sees.
std::vector<double> evaluatePartition(const NetworkHandle& handle,
                                      const std::vector<int>& membership,
                                      const std::vector<int>& ids) {
    if (auto unknown = objectiveCheck(ids)) {
        throw py::value_error(unknown->text);
    }
    // During a run the network has been moved into the run's inputs, so the handle has no
    // adjacency to evaluate.
    if (handle.inRun) {
        throw py::value_error("this network is in a run on another thread");
    }
    const Network& network = handle.built.network;
    // The weight check takes a request, and there is none outside a run, so a default one stands
    // in with just the in-memory mark set.
    RunRequest request;
    request.inMemory = true;
    if (auto refusal = weightCheck(ids, network, request)) {
        raiseWeightRefusal(*refusal);
    }
    const DecodedPartition partition = partitionOf(network, membership);
    std::vector<double> values;
    values.reserve(ids.size());
    py::gil_scoped_release unlocked;
    // Objective messages ("Out of Memory", ...) are dropped: the module
    // prints nothing unless asked.
    ObjectiveEvaluator evaluator(nullptr);
    // One evaluator serves all the ids, and the values come out in the order asked. A repeated id
    // is evaluated again, so ids {8, 5, 8} give three values.
    for (int id : ids) {
        values.push_back(evaluator.evaluate(id, partition, network));
    }
    return values;
}

// What Python asks for, besides the network: the request (with the thirteen
// values a command line would give for this run, which the JSON echoes), the
// ground truth, whether to print the console lines and what to call after
// each generation.
struct PythonRequest {
    RunRequest request;
    std::vector<std::vector<int>> groundTruth;
    bool verbose = false;
    // A Python reference, so a PythonRequest has to be created, copied and destroyed with the GIL
    // held.
    py::object progress = py::none();
};

// The text of a Python value as api.py's messages write it.
std::string textOf(const py::handle value) {
    return py::str(value).cast<std::string>();
}

// A Python int that fits `Number`, or nothing (for a bool, any other type,
// or an int beyond the range).
template <typename Number>
std::optional<Number> fitting(const py::handle value) {
    // In Python bool is a subclass of int, so True passes the first test and needs the second to
    // be turned away; otherwise it would count as 1.
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) {
        return std::nullopt;
    }
    // The overflow flag has to be read as well as the number: for 2**70 the call returns -1 and
    // sets the flag to 1, without raising, and -1 alone would look like a value in range. For an
    // int target, 2**40 leaves the flag at 0 and is caught by the comparison with 2147483647.
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0 || number < std::numeric_limits<Number>::min() ||
        number > std::numeric_limits<Number>::max()) {
        return std::nullopt;
    }
    return static_cast<Number>(number);
}

// A whole-number keyword (api.py has checked that it is an int); one beyond
// an int is refused with the request layer's range.
int wholeNumber(const py::dict& asked, const char* keyword) {
    // A keyword missing from the dict raises KeyError here. The dict keeps the value alive, so a
    // borrowed handle is enough.
    const py::handle value = asked[keyword];
    if (auto number = fitting<int>(value)) {
        return *number;
    }
    // The message quotes the value through Python's own str, as a number too large for an int
    // could not be printed from C++ integers.
    throw py::value_error(wholeNumberRefusal(keyword, textOf(value)));
}

// The request of api.py's run(), given by keyword: every value converted here
// and checked once, by resolve(), as the command line's are.
PythonRequest pythonRequest(const py::dict& asked) {
    // Each keyword has to be present in the dict, since reading an absent one raises KeyError; an
    // optional setting is left out by giving None. The casts settle types and widths alone, and
    // the ranges are left to resolve(), which runSearch reaches through resolved().
    PythonRequest out;
    RunRequest& r = out.request;
    r.inMemory = true;
    r.archiveSize = wholeNumber(asked, "archive_size");
    r.populationSize = wholeNumber(asked, "population");
    r.generationCount = wholeNumber(asked, "generations");
    // None leaves convergeAfter as the request was constructed.
    if (!asked["converge"].is_none()) {
        r.convergeAfter = wholeNumber(asked, "converge");
    }
    r.crossoverRate = asked["crossover"].cast<double>();
    r.mutationRate = asked["mutation"].cast<double>();
    const auto [first, second] = asked["objectives"].cast<std::pair<int, int>>();
    r.firstObjective = first;
    r.secondObjective = second;
    try {
        // A rule chooses its answer in place of a selection type; the JSON
        // echoes selection type 1, the member of highest Q, which is what it
        // falls back on.
        const NamedSelection selection = parseSelection(asked["selection"].cast<std::string>());
        r.selectionType = static_cast<int>(selection.type);
        r.select = selection.rule;
    } catch (const InputError& error) {
        throw py::value_error(error.what());
    }
    r.search = asked["search"].cast<std::string>();
    // The seed has 64 bits, so 2**63 - 1 is accepted, while 2**63 fits nothing and is refused with
    // its text. None skips the block, which keeps a seed not given apart from one that is out of
    // range.
    if (const py::handle seed = asked["seed"]; !seed.is_none()) {
        r.seed = fitting<std::int64_t>(seed);
        if (!r.seed) {
            throw py::value_error(seedRefusal("seed", textOf(seed)));
        }
    }
    if (const py::handle threads = asked["threads"]; !threads.is_none()) {
        r.threads = fitting<int>(threads);
        if (!r.threads) {
            throw py::value_error(threadCountRefusal("threads", textOf(threads)));
        }
    }
    r.networkFile = asked["network_name"].cast<std::string>();
    r.referencePoints = asked["reference_points"].cast<std::vector<std::pair<double, double>>>();
    r.referenceFile = asked["reference_file"].cast<std::optional<std::string>>().value_or("");
    const auto truthName = asked["truth_name"].cast<std::optional<std::string>>();
    // The presence of a truth name selects the measure, not the content of the ground truth, so an
    // empty list of communities with a name still asks for the comparison.
    r.measureType = static_cast<int>(truthName ? MeasureType::GroundTruth : MeasureType::None);
    r.truthFile = truthName.value_or("");
    r.environment = readEnvironment();
    out.groundTruth = asked["ground_truth"].cast<std::vector<std::vector<int>>>();
    out.verbose = asked["verbose"].cast<bool>();
    out.progress = asked["progress"];
    return out;
}

// The request's settings; its first error raised as ValueError.
SearchSettings resolved(const RunRequest& request) {
    // Just the first error is raised, even when resolve() found several. Diagnostics short of an
    // error do not stop the request.
    Resolution resolution = resolve(request);
    if (const Diagnostic* error = firstError(resolution.diagnostics)) {
        throw py::value_error(error->text);
    }
    return resolution.settings;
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
    // Members are addressed by their position in this run's front, so the front must keep its
    // order for as long as Python holds indexes into it.
    CompletedRun run;
    std::vector<std::string> warnings;
};

// Python reads these eight values by position, so the order must agree with the one described at
// the "figures" binding. A missing NMI or duplicateOf becomes None, which keeps "duplicate of
// member 0" apart from "no duplicate".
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
    // These are copies of the figures as plain Python values, so changing the list leaves the
    // run's own profile, which "choose" reads, as it was.
    py::list entries;
    for (const ProfileEntry& e : result.profile) {
        entries.append(py::make_tuple(e.member, e.gammaLow, e.gammaHigh, e.communities, e.q,
                                      optionalNumber(e.gammaHat), e.stable));
    }
    return entries;
}

// (archive index or None, note) of the member the rule `name` chooses on a
// finished run's members and profile, as the run's selection would.
py::tuple ruleChoice(const std::string& name, ObjectiveId first, ObjectiveId second,
                     const std::vector<FrontMember>& members,
                     const std::vector<ProfileEntry>& profile, int nodeCount) {
    // Two different refusals become ValueError: a name that is no rule, and a rule that cannot be
    // used with this pair of objectives. Finished runs and results documents both come through
    // here, so they get the same answers and messages.
    const std::optional<AnswerRule> rule = answerRuleOf(name);
    if (!rule) {
        throw py::value_error("no rule '" + name + "'; use 'stable' or 'knee'");
    }
    if (auto reason = answerRuleRefusal(*rule, first, second)) {
        throw py::value_error(*reason);
    }
    const RuleChoice choice = chooseByRule(*rule, members, profile, nodeCount);
    // Index 0 is a valid member, so the test is for 0 or above; a negative index means that no
    // member was chosen and becomes None. The note is returned in either case.
    return py::make_tuple(
        choice.index >= 0 ? py::object(py::int_(choice.index)) : py::object(py::none()),
        choice.note);
}

// The members of a results document as the rules read them, from (raw,
// rescaled, Q, communities, dominated, duplicateOf) of each, in archive order.
std::vector<FrontMember> documentMembers(const py::list& figures) {
    std::vector<FrontMember> members;
    members.reserve(figures.size());
    for (const py::handle item : figures) {
        // The cast demands exactly these six values in this order and fails on a tuple of another
        // length. It is not the tuple of memberFigures, which also has the distance and the NMI;
        // those fields, like the membership, keep their defaults in the members built here.
        const auto [raw, rescaled, q, communities, dominated, duplicateOf] =
            item.cast<std::tuple<std::pair<double, double>, std::pair<double, double>, double, int,
                                 bool, std::optional<int>>>();
        FrontMember& m = members.emplace_back();
        m.raw = raw;
        m.rescaled = rescaled;
        m.q = q;
        m.communityCount = communities;
        m.dominated = dominated;
        m.duplicateOf = duplicateOf;
    }
    return members;
}

void bindRunOutput(py::module_& module) {
    // The shared_ptr holder matches what outputOf returns, so Python takes over that same object
    // and the members are not copied.
    py::class_<RunOutput, std::shared_ptr<RunOutput>>(module, "RunOutput",
                                                      "A finished run; members are read by index.")
        .def_property_readonly("size", [](const RunOutput& o) { return o.run.result.front.size(); })
        .def(
            "figures",
            [](const RunOutput& o) {
                py::list figures;
                for (const FrontMember& member : o.run.result.front) {
                    figures.append(memberFigures(member));
                }
                return figures;
            },
            "(raw, rescaled, Q, distance, community count, NMI, dominated, duplicateOf) of "
            "every member, in archive order.")
        .def(
            "membership",
            [](const RunOutput& o, std::size_t index) {
                // The index is unsigned, so Python's negative indexes do not count from the end:
                // with 3 members, 0 to 2 are accepted, 3 raises IndexError and -1 already fails in
                // the argument conversion.
                if (index >= o.run.result.front.size()) {
                    throw py::index_error("no member " + std::to_string(index));
                }
                // pybind11 turns the vector into a new Python list at each call, so a caller who
                // needs it often should keep the list.
                return o.run.result.front[index].membership;
            },
            py::arg("index"), "The community index of each node of one member.")
        .def(
            "json",
            [](const RunOutput& o, std::string nodeLabels, std::string networkSource) {
                RunJsonExtras extras;
                extras.everyMembership = true;
                extras.nodeLabels = std::move(nodeLabels);
                extras.networkSource = std::move(networkSource);
                extras.commandLineEcho = false;
                return runJson(o.run, extras);
            },
            py::arg("node_labels"), py::arg("network_source") = std::string(),
            "The run's JSON document with every membership, the node labels given as a JSON "
            "array text and, unless empty, where the network was read from (a JSON object "
            "text); without the command line's exitType and networkCount.")
        .def_property_readonly("selected", [](const RunOutput& o) { return o.run.result.selected; })
        .def_property_readonly("reported",
                               [](const RunOutput& o) { return reportedFigures(o.run.result); })
        .def_property_readonly("profile",
                               [](const RunOutput& o) { return profileFigures(o.run.result); })
        .def(
            "choose",
            [](const RunOutput& o, const std::string& name) {
                // The objectives and the profile come from the finished run itself, so trying
                // another rule needs no new search and leaves the run's own selection unchanged.
                const RunRequest& r = o.run.request;
                const RunResult& result = o.run.result;
                return ruleChoice(name, r.firstObjective, r.secondObjective, result.front,
                                  result.profile, result.nodeCount);
            },
            py::arg("rule"),
            "(archive index or None, note) of the member a rule chooses on the finished run.")
        .def_property_readonly("selection_note",
                               [](const RunOutput& o) { return o.run.result.selectionNote; })
        .def_property_readonly("pearson",
                               [](const RunOutput& o) { return o.run.result.pearsonAverage; })
        .def_property_readonly("seed", [](const RunOutput& o) { return o.run.result.seed; })
        .def_property_readonly("threads", [](const RunOutput& o) { return o.run.result.threads; })
        .def_property_readonly("generations_run",
                               [](const RunOutput& o) { return o.run.result.generationsRun; })
        .def_property_readonly("elapsed_ms",
                               [](const RunOutput& o) { return o.run.result.elapsedTicks; })
        .def_property_readonly(
            "stop",
            [](const RunOutput& o) -> py::object {
                // None when the result has no convergence record. With one, the reason tells a
                // search that converged from one that used up its generations.
                const RunResult& result = o.run.result;
                if (!result.convergence) {
                    return py::none();
                }
                py::dict stop;
                stop["reason"] = result.convergence->converged ? "converged" : "generation cap";
                stop["generations"] = result.generationsRun;
                stop["quiet_generations"] = result.convergence->quietGenerations;
                return stop;
            })
        .def_property_readonly("converge",
                               [](const RunOutput& o) { return convergeAfterOf(o.run.request); })
        .def_property_readonly("warnings", [](const RunOutput& o) { return o.warnings; });
}

// Takes the run by value, trims it and moves it into the object that Python will hold. The
// warnings list the input notes first, then the findings on the outcome.
std::shared_ptr<RunOutput> outputOf(CompletedRun run, const Diagnostics& inputNotes) {
    auto output = std::make_shared<RunOutput>();
    for (FrontMember& member : run.result.front) {
        // Assigning a new vector releases the memory of the genes, whereas clear() would keep the
        // capacity allocated for every member.
        member.genes = std::vector<int>();
    }
    // The findings are computed from the run, so this loop has to come before the run is moved
    // away below.
    for (const Diagnostics& notes : {inputNotes, outcomeFindings(run)}) {
        for (const Diagnostic& note : notes) {
            output->warnings.push_back(note.text);
        }
    }
    output->run = std::move(run);
    return output;
}

// Runs the search with the GIL released. After each generation the observer
// takes the GIL back to call `progress` and to let Python handle a pending
// signal; an exception from either stops the run and is raised from here.
std::shared_ptr<RunOutput> runSearch(NetworkHandle& handle, PythonRequest asked) {
    RunRequest request = std::move(asked.request);
    const py::object& progress = asked.progress;
    // Declared before the borrowing object and therefore destroyed after it: the network is moved
    // back to the handle while the inputs that hold it still exist. Swapping the two declarations
    // would move it out of a destroyed object.
    RunInputs inputs;
    // Resolved before the network is borrowed, so a request with an error is refused without
    // touching the handle.
    inputs.settings = resolved(request);
    const BorrowedNetwork borrowed(handle, inputs.network);
    // Known only once the network is in the inputs. It is set before the weight check, which is
    // given the request, and stays with the request in the finished run.
    request.weights = inputs.network.weighted();
    const ObjectiveId ids[] = {request.firstObjective, request.secondObjective};
    if (auto refusal = weightCheck(ids, inputs.network, request)) {
        raiseWeightRefusal(*refusal);
    }
    try {
        inputs.referenceData = readReferencePoints(request);
    } catch (const InputError& error) {
        throw py::value_error(error.what());
    }
    for (const std::vector<int>& members : asked.groundTruth) {
        // The node indexes are copied into the run's own communities, so the search reads no
        // Python objects for them.
        inputs.groundTruth.push_back(Community{members});
    }
    Diagnostics inputNotes;
    checkInputs(request, inputs, inputNotes);

    // Holds a Python exception caught in the callback until the search has unwound and the GIL is
    // back, instead of letting it pass through the search code.
    std::optional<py::error_already_set> stop;
    RunObserver observer = asked.verbose ? consoleObserver(stdout, true) : RunObserver{};
    const int generations = request.generationCount;
    // Assigned after the observer is made, so this callback is in place with and without console
    // output. It captures local variables by reference, which is valid because the search ends
    // before this function returns.
    observer.onGeneration = [&](int done) {
        // Taken outside the try block, so the GIL is still held in the handler, where the Python
        // exception is moved. The search runs without it, and calling progress or checking signals
        // needs it.
        py::gil_scoped_acquire locked;
        try {
            if (!progress.is_none()) {
                progress(done, generations);
            }
            // Python's signal handlers run in the interpreter, which does not get to them during a
            // long C++ call. With the default handler, Ctrl-C becomes a KeyboardInterrupt here,
            // after the generation in which it was pressed.
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
        } catch (py::error_already_set& error) {
            stop.emplace(std::move(error));
            return false;
        }
        return true;
    };

    // Declared outside the block below, so the result outlives the stretch without the GIL; it
    // stays empty when the run is cancelled.
    std::optional<RunResult> result;
    {
        py::gil_scoped_release unlocked;
        try {
            // A cancelled run needs no handling at this point, as the exception behind it waits in
            // `stop`. Any other exception passes on, and the GIL is taken again while the block
            // unwinds.
            result = runEvolution(inputs, observer);
        } catch (const RunCancelled&) {
        }
        if (asked.verbose) {
            // C's stdout and Python's sys.stdout have separate buffers; flushing here puts the
            // run's lines ahead of what Python prints afterwards.
            std::fflush(stdout);
        }
    }
    // Looked at before the result, so an exception from the callback reaches the caller unchanged,
    // even one raised after the last generation, and is not replaced by the general error below.
    if (stop) {
        throw std::move(*stop);
    }
    if (!result) {
        throw std::runtime_error("the run stopped without a result");
    }
    // The request and the result are moved, not copied, so neither may be read after this line.
    // The network goes back to its handle once the output has been built.
    return outputOf(CompletedRun{std::move(request), std::move(*result)}, inputNotes);
}

}  // namespace

}  // namespace commpare

PYBIND11_MODULE(_core, module) {
    using namespace commpare;
    module.doc() = "The compiled half of commpare: node indexes 0 .. n-1, compressed adjacency.";
    module.attr("version") = COMMPARE_VERSION;
    bindRunOutput(module);
    // Created during import, before any bound function can raise it. The global pointer keeps the
    // reference returned here and the module takes one of its own, so the type stays valid even if
    // the module attribute is deleted. Deriving from ValueError lets a general handler catch it
    // too.
    weightRefusalType =
        PyErr_NewException("commpare._core.WeightRefusal", PyExc_ValueError, nullptr);
    module.add_object("WeightRefusal", py::handle(weightRefusalType));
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
                // The getter takes the Python object rather than the C++ handle because the array
                // needs that object as its owner: `net.offsets` remains readable after the last
                // other reference to `net` is gone.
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
                                   // An unweighted network gives None rather than an array of
                                   // ones, so callers can tell the two kinds apart.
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
               "label per node), computed as a run computes its candidates'. WeightRefusal (a "
               "ValueError) carries (entry, message) when an objective cannot read the weights.");
    module.def(
        "choose",
        [](const std::string& name, std::pair<int, int> objectives, const py::list& figures,
           int nodeCount) {
            // The index returned is a position in this list, so the caller must pass the members
            // in archive order and leave none out.
            const std::vector<FrontMember> members = documentMembers(figures);
            return ruleChoice(name, objectives.first, objectives.second, members,
                              resolutionProfile(members, objectives.first, objectives.second),
                              nodeCount);
        },
        py::arg("rule"), py::arg("objectives"), py::arg("members"), py::arg("node_count"),
        "(archive index or None, note) of the member the rule 'stable' or 'knee' chooses on the "
        "members of a finished run, each (raw, rescaled, Q, communities, dominated, "
        "duplicateOf), in archive order: the run's own rule, its profile computed from the "
        "raw values as the run computes it.");
    module.def(
        "check_objectives",
        [](const std::vector<int>& ids) {
            if (auto unknown = objectiveCheck(ids)) {
                throw py::value_error(unknown->text);
            }
        },
        py::arg("ids"), "ValueError naming the first of `ids` that is not in the table.");
    module.def(
        "run",
        [](NetworkHandle& network, const py::dict& request) {
            // The whole dict is converted before runSearch starts, so a value of the wrong type or
            // width is reported before the network is borrowed.
            return runSearch(network, pythonRequest(request));
        },
        py::arg("network"), py::arg("request"),
        "One run of the search, as a RunOutput. `request` holds run()'s values by keyword "
        "(objectives as ids, archive_size, population, generations, crossover, mutation, "
        "selection, search, seed, threads, converge, network_name, reference_points, "
        "reference_file, ground_truth as node indexes, truth_name, verbose, progress); they "
        "are checked once, as the command line's are, and the first error raises ValueError. "
        "WeightRefusal (a ValueError) carries (entry, message) when an objective cannot read "
        "the weights.");
}
