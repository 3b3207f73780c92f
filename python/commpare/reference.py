"""Reference fronts for maximum-distance selection: `reference_front`.

The front that the search finds on randomised versions of a network, which keep every
node's degree but lose its communities, is the usual reference for selection type 2. This
module

  1. reads the network as `run` reads it (any format, any graph input, with its weights);
  2. makes R degree-preserving randomisations of it by double edge swaps (networkx), each
     seeded from the seed and its number; a weighted network's weights are dealt out again
     at random over the rewired edges, so that every randomisation keeps the degrees and the
     weights but neither the communities nor the strengths;
  3. runs the commpare executable with selection type 0 (list the archive) and measure type
     1 (no NMI) on each, in a working folder of its own holding the randomised network, a
     header-only reference file and the run's console output, with its own COMMPARE_SEED;
  4. collects every run's rescaled front from its JSON results file into the reference
     records: the header line "randomisation archive first second communities", then one
     record "%d %d %lf %lf %d" per archive member (randomisation number from 1, archive
     index, rescaled first and second objective values, number of communities). Members
     whose rescaled values are not finite are left out and counted.

Every seed is derived from the seed with SHA-256, so the same call writes the same file.
"""

import json
import math
import os
import random
import subprocess
import sys
import tempfile

from .atomic import write_text
from .binary import find_binary, objective_id, objective_table
from .formats import FormatError, choose_format, network_text, weight_note
from .graph_input import edge_arrays
from .network_files import network_of, read_network
from .seeds import derived_seed
from .wording import counted

HEADER = "randomisation archive first second communities"
NETWORK_NAME = "network.txt"
REFERENCE_NAME = "reference.txt"
# Selection type 0 lists the archive; measure type 1 computes no NMI, which a
# randomised network could not have anyway.
MEASURE_NONE = 1
SELECTION_ARCHIVE = 0


class ReferenceFrontError(FormatError):
    """A fault in the input or in a run, reported as one line."""


def network_graph(network, log=None):
    """The NetworkFile as a networkx Graph on the nodes 1..n in node-index order, each edge's
    weight as its "weight" attribute when the network has weights. Nodes without links are
    left out (said on `log`): the network format cannot hold them."""
    import networkx as nx

    if not network.edges:
        raise ReferenceFrontError(f"{network.path or 'the graph'}: holds no edge between two "
                                  "distinct nodes")
    linked = sorted({v for edge in network.edges for v in edge})
    if len(linked) < len(network.nodes) and log is not None:
        print(f"note: {counted(len(network.nodes) - len(linked), 'node')} without links left "
              "out: the network format cannot hold them", file=log)
    number = {v: i + 1 for i, v in enumerate(linked)}
    graph = nx.Graph()
    graph.add_nodes_from(range(1, len(linked) + 1))
    if network.weights is None:
        graph.add_edges_from((number[u], number[v]) for u, v in network.edges)
    else:
        graph.add_edges_from((number[u], number[v], {"weight": w})
                             for (u, v), w in zip(network.edges, network.weights))
    return graph


def randomise(graph, seed, swaps_per_edge=10):
    """A copy of the graph with every degree kept and its edges rewired by double edge swaps.

    Performs swaps_per_edge times the edge count successful swaps, giving up after a
    hundred times as many tries. When the edges carry a "weight", the weights are dealt out
    again over the rewired edges in an order drawn from `seed`.
    """
    import networkx as nx

    shuffled = graph.copy()
    swaps = max(1, int(swaps_per_edge * shuffled.number_of_edges()))
    try:
        nx.double_edge_swap(shuffled, nswap=swaps, max_tries=100 * swaps, seed=seed)
    except nx.NetworkXException as error:
        raise ReferenceFrontError(f"cannot randomise the network by edge swaps: {error}")
    if weighted(graph):
        weights = [w for _, _, w in sorted((min(u, v), max(u, v), w)
                                           for u, v, w in graph.edges(data="weight"))]
        random.Random(seed).shuffle(weights)
        edges = sorted((min(u, v), max(u, v)) for u, v in shuffled.edges)
        for (u, v), w in zip(edges, weights):
            shuffled[u][v]["weight"] = w
    return shuffled


def weighted(graph):
    return any("weight" in data for _, _, data in graph.edges(data=True))


def graph_text(graph):
    """The graph in commpare's network format, weights as a third column when it has them."""
    if not weighted(graph):
        return network_text(graph)
    weights = {}
    for u, v, w in graph.edges(data="weight"):
        weights[u, v] = weights[v, u] = w
    return network_text(graph, weights=weights)


def tail(path, lines=3):
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            return " | ".join(line.strip() for line in stream.readlines()[-lines:] if line.strip())
    except OSError:
        return ""


def run_commpare(binary, folder, first, second, parameters, seed):
    """Run commpare with selection type 0 in the folder, which holds network.txt; returns its
    JSON. `parameters`: exit_type, archive_size, population, generations, crossover,
    mutation, and the options search, threads (None: the binary's default) and weights."""
    options = ["--search", parameters.get("search") or "design"]
    if parameters.get("threads") is not None:
        options += ["--threads", str(parameters["threads"])]
    if parameters.get("weights"):
        options.append("--weights")
    arguments = [
        binary,
        *options,
        str(parameters["exit_type"]),
        str(parameters["archive_size"]),
        str(parameters["population"]),
        str(parameters["generations"]),
        repr(float(parameters["crossover"])),
        repr(float(parameters["mutation"])),
        NETWORK_NAME,
        REFERENCE_NAME,
        str(MEASURE_NONE),
        str(SELECTION_ARCHIVE),
        "1",
        str(first),
        str(second),
    ]
    # The tool opens the reference file for reading and writing even when it
    # does not select by distance, so every run gets one with a header only.
    with open(os.path.join(folder, REFERENCE_NAME), "w", encoding="utf-8") as stream:
        stream.write(HEADER + "\n")
    environment = dict(os.environ, COMMPARE_SEED=str(seed))
    stdout_path = os.path.join(folder, "stdout.txt")
    stderr_path = os.path.join(folder, "stderr.txt")
    try:
        with open(stdout_path, "w") as out, open(stderr_path, "w") as err:
            status = subprocess.run(arguments, cwd=folder, env=environment, stdout=out,
                                    stderr=err).returncode
    except OSError as error:
        raise ReferenceFrontError(f"{binary}: cannot run: {error.strerror or error}")
    result = os.path.join(folder, f"{NETWORK_NAME}_{first}_{second}_result.json")
    if status != 0 or not os.path.exists(result):
        said = tail(stderr_path) or tail(stdout_path) or "no output"
        raise ReferenceFrontError(
            f"commpare failed in {folder} (exit status {status}, "
            f"{'no' if not os.path.exists(result) else 'a'} JSON results file): {said}"
        )
    with open(result, encoding="utf-8") as stream:
        return json.load(stream)


def front_records(randomisation, document):
    """The reference records of one run's JSON results: (records, number of members left out)."""
    records = []
    skipped = 0
    for member in document["archive"]:
        first, second = member["rescaled"]
        if first is None or second is None or not (math.isfinite(first) and math.isfinite(second)):
            skipped += 1
            continue
        records.append((randomisation, member["index"], first, second, member["communities"]))
    return records, skipped


def reference_text(records):
    return HEADER + "\n" + "".join("%d %d %lf %lf %d\n" % record for record in records)


def objective_ids(objectives, binary):
    """The two objectives (ids or names) as ids of the executable's table; ValueError names
    one that is not in it."""
    try:
        table = objective_table(binary)
    except OSError:
        table = None  # the run itself reports the executable
    ids = []
    for value in objectives:
        if table is None:
            if isinstance(value, str) and not value.strip().lstrip("+-").isdigit():
                raise ReferenceFrontError(f"{binary}: cannot be run to read the objective "
                                          f"table that names '{value}'")
            ids.append(int(value))
            continue
        ids.append(objective_id(value, table))
        if ids[-1] not in {row.id for row in table}:
            raise ValueError(f"'{value}' is not an objective id (one of "
                             f"{', '.join(str(row.id) for row in table)})")
    return ids


def reference_front(graph, objectives=(16, 17), out=None, *, randomisations=5, seed=1,
                    weight="weight", file_format=None, header=None, archive_size=100,
                    population=100, generations=50, crossover=0.8, mutation=0.2,
                    search="design", threads=None, exit_type=1, swaps_per_edge=10.0,
                    binary=None, work=None, log=None):
    """The reference front of a graph for maximum-distance selection (see this module): a
    list of (randomisation, archive index, first, second, communities) records; with `out`,
    the reference file is written there too, whole or not at all.

    graph: a network file of any format (`file_format`, `header` as `as_network` takes
    them) or any graph input `run` takes. weight: the edge attribute holding the weights, as
    in `run` ("weight" by default; None ignores them): a weighted network's randomisations
    are weighted and run with `--weights`. objectives: two ids or names of the table.
    archive_size, population, generations, crossover, mutation, search ("design", the
    default, or "guided"), threads (None: $COMMPARE_THREADS or the machine's): each run's,
    as `run` names them. randomisations, seed (from which every swap and run seed is
    derived), swaps_per_edge: the randomisations. binary: the commpare executable (default:
    $COMMPARE, then PATH, then this source tree's build). work: a folder that keeps each
    randomisation's network, console output and results (default: a temporary folder).
    log: where the progress lines go (default: standard error). ReferenceFrontError (a
    ValueError) names what failed.
    """
    log = sys.stderr if log is None else log
    binary = os.path.abspath(binary or find_binary())
    if not os.access(binary, os.X_OK):
        raise ReferenceFrontError(f"{binary}: not an executable file (build commpare first)")
    first, second = objective_ids(objectives, binary)
    if isinstance(graph, (str, os.PathLike)):
        network = read_network(graph, file_format, header, weight)
        path = os.fspath(graph)
        print("note: " + weight_note(path, choose_format(path, file_format), weight,
                                     network.weighted), file=log)
    else:
        network = network_of(edge_arrays(graph, weight=weight))
    parameters = {"exit_type": exit_type, "archive_size": archive_size,
                  "population": population, "generations": generations,
                  "crossover": crossover, "mutation": mutation, "search": search,
                  "threads": threads, "weights": network.weighted}
    graph_of = network_graph(network, log)
    records = []
    skipped = 0
    with tempfile.TemporaryDirectory(prefix="reference_front.") as scratch:
        base = os.path.abspath(work) if work is not None else scratch
        for randomisation in range(1, randomisations + 1):
            swap_seed = derived_seed(seed, randomisation, "swap")
            run_seed = derived_seed(seed, randomisation, "run")
            folder = os.path.join(base, f"randomisation_{randomisation}")
            os.makedirs(folder, exist_ok=True)
            shuffled = randomise(graph_of, swap_seed, swaps_per_edge)
            with open(os.path.join(folder, NETWORK_NAME), "w", encoding="utf-8") as stream:
                stream.write(graph_text(shuffled))
            print(f"randomisation {randomisation}: swap seed {swap_seed}, COMMPARE_SEED {run_seed}",
                  file=log)
            document = run_commpare(binary, folder, first, second, parameters, run_seed)
            found, left_out = front_records(randomisation, document)
            records.extend(found)
            skipped += left_out
    if skipped:
        print(f"warning: {counted(skipped, 'archive member')} with non-finite rescaled values "
              "left out", file=log)
    if not records:
        raise ReferenceFrontError("no run produced a finite front point")
    if out is not None:
        try:
            write_text(os.fspath(out), reference_text(records))
        except OSError as error:
            raise ReferenceFrontError(f"{out}: cannot write: {error.strerror or error}")
        print(f"{out}: {counted(len(records), 'point')} from "
              f"{counted(randomisations, 'randomisation')}", file=log)
    return records
