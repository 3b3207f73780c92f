"""run, evaluate and objectives: the caller's graphs and node ids on one side,
the compiled module's node indexes 0 .. n-1 on the other."""

import collections.abc
import os
import warnings

import numpy as np

from . import formats
from ._loader import load_core
from .binary import objective_id, parse_objective_table
from .graph_input import Network, as_network
from .partitions import partition_rows
from .results import CoreSource, Member, RunResult, load  # noqa: F401 (the package's names)
from .wording import counted

_core = load_core()

def objectives():
    """The objective table, as `commpare --objectives` prints it: Objective(id, name,
    measures, better) rows in ascending order of id."""
    return _objective_table()


def _objective_table():
    return parse_objective_table(_core.objective_table())


def _objective_ids(ids):
    """The ids of objectives given by id or by name (see binary.objective_id), checked."""
    if isinstance(ids, (int, str)):
        ids = [ids]
    if isinstance(ids, bytes) or not isinstance(ids, collections.abc.Iterable):
        raise TypeError("ids must be an objective id or name, or a list of them (see "
                        f"commpare.objectives()), not {type(ids).__name__}")
    table = _objective_table()
    checked = [objective_id(value, table) for value in ids]
    _core.check_objectives(checked)
    return checked


def _membership(network, partition):
    """A community index 0 .. k-1 per node index, from any partition shape (see
    partitions.py); messages name the caller's nodes."""
    labels = [None] * len(network.nodes)
    numbers = {}
    for i, node, label in partition_rows(network, partition, "partition"):
        if i is None:
            raise ValueError(f"the partition names {node!r}, which is not a node of the graph")
        if labels[i] is not None:
            raise ValueError(f"the partition gives node {node!r} two communities")
        if label is None:
            continue
        try:
            labels[i] = numbers.setdefault(label, len(numbers))
        except TypeError:
            raise TypeError(f"community label {label!r} is not hashable") from None
    missing = [network.nodes[i] for i, label in enumerate(labels) if label is None]
    if missing:
        raise ValueError(f"the partition gives no community to {counted(len(missing), 'node')} "
                         f"(first: {missing[0]!r})")
    return labels


def _weight_error(network, entry, message):
    """The ValueError of an objective that cannot read the network's weights (the run's own
    check: objective 9 reads a weight w as w parallel links), naming the edge at fault."""
    if entry < 0:
        return ValueError(message)
    u = int(np.searchsorted(network.offsets, entry, side="right")) - 1
    v = int(network.neighbours[entry])
    reason = message.split("; ", 1)[1]
    return ValueError(f"edge ({network.nodes[u]!r}, {network.nodes[v]!r}) has weight "
                      f"{network.weights[entry]!r}, not a whole number; {reason}")


def evaluate(graph, partition, ids=(16, 17), weight="weight"):
    """The values of the objectives `ids` (one or several, each by id or by name as in `run`)
    for a partition of the graph, as a run computes them for its candidates: a dict id ->
    value (smaller is better; Q is 1 - the value of id 8).

    `partition`: any labelling of the nodes, in any of the shapes of partitions.py (a
    mapping node -> label, a node attribute name, a file, a list of sets or lists, an igraph
    VertexClustering or membership list, an object with a `communities` attribute). A
    community need not be connected in the graph.
    `weight`: the edge attribute holding the weights, as in `run`; None ignores weights.
    """
    ids = _objective_ids(ids)
    network = graph if isinstance(graph, Network) else as_network(graph, weight=weight)
    membership = _membership(network, partition)
    try:
        values = _core.evaluate(network.compiled, membership, ids)
    except _core.WeightRefusal as refusal:
        raise _weight_error(network, *refusal.args) from None
    return dict(zip(ids, values))




# The types of the arguments are checked here; their values, once, by the compiled module's
# run(), which applies the command line's checks and words.

def _whole(name, value):
    """A whole number (its range is the compiled module's to check)."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} {value!r} is not a whole number")
    return value


def _rate(name, value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{name} {value!r} is not a number")
    return float(value)


def _reference(reference):
    """(points, file) of the reference argument."""
    if reference is None:
        return [], None
    if isinstance(reference, (str, os.PathLike)):
        return [], os.fspath(reference)
    if not isinstance(reference, collections.abc.Iterable):
        raise TypeError("reference must be a list of (first, second) points or the path of a "
                        f"reference file, not {type(reference).__name__}")
    points = []
    for point in reference:
        try:
            first, second = (float(x) for x in point)
        except (TypeError, ValueError):
            raise TypeError(f"reference point {point!r} is not a pair of numbers") from None
        points.append((first, second))
    return points, None


def _truth_name(truth):
    """What the JSON records as the ground truth's source: a file's path, an attribute's
    name, "" for any other shape, None without a ground truth."""
    if truth is None:
        return None
    return os.fspath(truth) if isinstance(truth, (str, os.PathLike)) else ""


def ground_truth_communities(network, truth):
    """The ground truth as communities of node indexes: one per distinct label, in ascending
    order of label (labels that are not integers numbered by first appearance)."""
    rows = partition_rows(network, truth, "ground truth")
    unknown = [node for i, node, _ in rows if i is None]
    if unknown:
        raise ValueError(f"the ground truth names {counted(len(unknown), 'node')} that "
                         f"{'is' if len(unknown) == 1 else 'are'} not in the "
                         f"graph (first: {unknown[0]!r})")
    missing = [node for i, node, label in rows if label is None]
    seen = [i for i, _, label in rows if label is not None]
    if missing or len(set(seen)) != len(network.nodes) or len(seen) != len(network.nodes):
        given = set(seen)
        absent = [n for i, n in enumerate(network.nodes) if i not in given]
        raise ValueError(f"the ground truth should give one label to each node, but "
                         f"{len(absent)} are missing"
                         + (f" (for example node {absent[0]!r})" if absent else "")
                         + f" and {len(seen) - len(given)} are listed more than once")
    labels = formats.integer_labels([label for _, _, label in rows])
    groups = {}
    for (i, _, _), label in zip(rows, labels):
        groups.setdefault(label, []).append(i)
    return [groups[label] for label in sorted(groups)]


def run(graph, objectives=(16, 17), *, archive_size=100, population=100, generations=100,
        crossover=0.8, mutation=0.2, selection="max-modularity", reference=None,
        ground_truth=None, seed=None, threads=None, search="guided", verbose=False,
        progress=None, weight="weight", converge=None):
    """One run of the search on a graph; returns a RunResult in the caller's node ids.

    graph: an undirected networkx graph, an undirected igraph graph (nodes named by the "name"
    attribute when it is unique, by index otherwise), a numpy array of edges (m x 2 node
    indexes, nodes 0 .. the largest; or m x 3, a weight per edge), an iterable of edge pairs
    of any hashable ids, or the path of a network file (edge list, GML, GraphML or Pajek, by
    extension). Self-loops and repeated edges are dropped, edges count both ways, and every
    node stays: one without edges is a community of its own in every member. A directed
    graph raises ValueError.
    objectives: two objectives of the table (see objectives()), each by its id or its name
    ("conductance"; any case; the start of one name will do: "modularity").
    search: "guided" (the default) to find communities: label-propagation starts and moves
    along community boundaries; "design" to reproduce the published algorithm and to study
    objective pairs under it (the command line's default; its runs match the binary's).
    selection: "max-modularity" (the default: the members of highest Q, `selected[0]` the
    answer), "max-distance" (farthest from the reference points; give `reference`),
    "archive" (no selection), or one of two rules that choose one answer without a ground
    truth, reported in full: "stable" (objectives 16 and 17: the stable member of
    `result.profile` whose range of ln gamma, within gamma 0.01 to 100, is widest) or "knee"
    (any pair: the front member farthest beyond the line through the front's two ends, in
    rescaled values). When a rule finds no such member it selects the member of highest Q and
    says so in `result.selection_note` and a warning.
    reference: points as (first, second) pairs, or a reference-file path.
    ground_truth: the known communities, in any shape `evaluate` takes (a mapping node ->
    label, a node attribute name, a file of "node label" lines, a list of sets or lists, an
    igraph VertexClustering or membership list, an object with `communities`); with it every
    member gets an NMI.
    seed: 0 .. 4294967295; None takes $COMMPARE_SEED or a fresh seed.
    threads: worker threads, None for the machine's hardware threads.
    verbose: print the run's console lines on standard output. progress: True shows a
    progress bar (tqdm); a callable is called as progress(generations_done, generations) after
    each generation. Ctrl-C raises KeyboardInterrupt within one generation.
    converge: stop once this many generations in a row have not moved the front's convex
    hull (docs/stopping.md); `generations` stays the cap and
    `result.stop` says why the run stopped. 0 is off. None (the default) is the engine's
    default, the same as the command line's without --converge: 3 for the guided search, off
    for the design search; `result.parameters["converge"]` records the count used.
    weight: the edge attribute that holds the weights, following networkx ("weight" by
    default, 1 where an edge lacks it; see as_network for every input kind); every objective
    then sums weights where it counts links. None ignores weights. An input without any
    weight runs unweighted.
    """
    try:
        first, second = objectives if not isinstance(objectives, str) else ()
    except (TypeError, ValueError):
        raise TypeError("objectives must be a pair of objective ids or names") from None
    table = _objective_table()
    first, second = (objective_id(value, table) for value in (first, second))
    archive_size = _whole("archive_size", archive_size)  # negative: no limit
    population = _whole("population", population)
    generations = _whole("generations", generations)
    crossover = _rate("crossover", crossover)
    mutation = _rate("mutation", mutation)
    for name, value in (("selection", selection), ("search", search)):
        if not isinstance(value, str):
            raise TypeError(f"{name} must be a text, not {type(value).__name__}")
    if converge is not None:
        converge = _whole("converge", converge)
    if progress is not None and not isinstance(progress, bool) and not callable(progress):
        raise TypeError("progress must be True, False, None or callable")
    points, reference_file = _reference(reference)

    network = graph if isinstance(graph, Network) else as_network(graph, weight=weight)
    truth = [] if ground_truth is None else ground_truth_communities(network, ground_truth)
    bar = None
    if progress is True:
        from .progress import progress_bar

        progress = bar = progress_bar(generations)
    elif progress is False:
        progress = None
    # One request, checked and run by the compiled module as the command line's: seed,
    # threads and the other values are refused there, in its words.
    request = {
        "objectives": (first, second), "archive_size": archive_size, "population": population,
        "generations": generations, "crossover": crossover, "mutation": mutation,
        "selection": selection, "search": search, "seed": seed, "threads": threads,
        "converge": converge, "network_name": network.name, "reference_points": points,
        "reference_file": reference_file, "ground_truth": truth,
        "truth_name": _truth_name(ground_truth), "verbose": bool(verbose), "progress": progress,
    }
    output = None
    try:
        output = _core.run(network.compiled, request)
    except _core.WeightRefusal as refusal:
        raise _weight_error(network, *refusal.args) from None
    finally:
        if bar is not None:
            bar.close(output.stop if output is not None else None)
    parameters = {
        "objectives": (first, second), "archive_size": archive_size, "population": population,
        "generations": generations, "crossover": crossover, "mutation": mutation,
        "selection": selection, "search": search, "threads": threads,
        "converge": output.converge, "weighted": network.weighted,
        "total_weight": network.total_weight,
    }
    for warning in output.warnings:
        warnings.warn(warning, stacklevel=2)
    if output.selection_note:
        warnings.warn(output.selection_note, stacklevel=2)
    result = RunResult(CoreSource(output, network.nodes, network.source), parameters)
    result._network = network
    result._reference = reference_file if reference_file is not None else points
    return result
