"""Build a reference front for maximum-distance selection.

The front that the search finds on randomised versions of a network, which
keep every node's degree but lose its communities, is the usual reference for
selection type 2. This script

  1. reads a network file ("node<TAB>neighbour" per line, 1-based, every edge
     in both directions, grouped by node);
  2. makes R degree-preserving randomisations of it by double edge swaps
     (networkx), each seeded from --seed and its number;
  3. runs commpare with selection type 0 (list the archive) and measure
     type 1 (no NMI) on each, in a working folder of its own holding the
     randomised network, a header-only reference file and the run's console
     output, with its own COMMPARE_SEED;
  4. collects every run's rescaled front from its JSON results file and
     writes the reference file: the header line
     "randomisation archive first second communities", then one record
     "%d %d %lf %lf %d" per archive member (randomisation number from 1,
     archive index, rescaled first and second objective values, number of
     communities). Members whose rescaled values are not finite are left out
     and counted on standard error.

Every seed is derived from --seed with SHA-256, so the same command writes
the same file. On any error the script prints one line to standard error,
exits with status 1 and leaves the output file as it was.
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

from ..atomic import write_text
from ..binary import find_binary, objective_table
from .cli import positive_int, run_tool
from ..formats import FormatError, network_text, read_network_file
from ..seeds import derived_seed
from ..wording import counted

HEADER = "randomisation archive first second communities"
NETWORK_NAME = "network.txt"
REFERENCE_NAME = "reference.txt"
# Selection type 0 lists the archive; measure type 1 computes no NMI, which a
# randomised network could not have anyway.
MEASURE_NONE = 1
SELECTION_ARCHIVE = 0


class ReferenceFrontError(FormatError):
    """A fault in the input or in a run, reported as one line."""


def read_network(path):
    """The network file as a networkx Graph on the nodes 1..n (n the largest node number)."""
    import networkx as nx

    try:
        entries = read_network_file(path)
    except FormatError as error:
        raise ReferenceFrontError(str(error)) from None
    for number, u, v in entries:
        if u == v:
            raise ReferenceFrontError(
                f"{path}:{number}: self-loop at node {u}; randomisation needs a simple graph"
            )
    if not entries:
        raise ReferenceFrontError(f"{path}: holds no edge")
    graph = nx.Graph()
    graph.add_nodes_from(range(1, max(max(u, v) for _, u, v in entries) + 1))
    graph.add_edges_from((u, v) for _, u, v in entries)
    return graph


def randomise(graph, seed, swaps_per_edge=10):
    """A copy of the graph with every degree kept and its edges rewired by double edge swaps.

    Performs swaps_per_edge times the edge count successful swaps, giving up
    after a hundred times as many tries.
    """
    import networkx as nx

    shuffled = graph.copy()
    swaps = max(1, int(swaps_per_edge * shuffled.number_of_edges()))
    try:
        nx.double_edge_swap(shuffled, nswap=swaps, max_tries=100 * swaps, seed=seed)
    except nx.NetworkXException as error:
        raise ReferenceFrontError(f"cannot randomise the network by edge swaps: {error}")
    return shuffled


def tail(path, lines=3):
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            return " | ".join(line.strip() for line in stream.readlines()[-lines:] if line.strip())
    except OSError:
        return ""


def run_commpare(binary, folder, first, second, parameters, seed):
    """Run commpare with selection type 0 in the folder, which holds network.txt; returns its JSON."""
    arguments = [
        binary,
        str(parameters["exit_type"]),
        str(parameters["archive_size"]),
        str(parameters["population_size"]),
        str(parameters["generation_count"]),
        repr(float(parameters["crossover_rate"])),
        repr(float(parameters["mutation_rate"])),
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


def build_reference(network, first, second, output, binary, randomisations, seed, parameters,
                    work=None, swaps_per_edge=10, log=sys.stderr):
    """Randomise, run and collect; writes the reference file and returns its records."""
    graph = read_network(network)
    records = []
    skipped = 0
    with tempfile.TemporaryDirectory(prefix="reference_front.") as scratch:
        base = work if work is not None else scratch
        for randomisation in range(1, randomisations + 1):
            swap_seed = derived_seed(seed, randomisation, "swap")
            run_seed = derived_seed(seed, randomisation, "run")
            folder = os.path.join(base, f"randomisation_{randomisation}")
            os.makedirs(folder, exist_ok=True)
            shuffled = randomise(graph, swap_seed, swaps_per_edge)
            with open(os.path.join(folder, NETWORK_NAME), "w", encoding="utf-8") as stream:
                stream.write(network_text(shuffled))
            print(f"randomisation {randomisation}: swap seed {swap_seed}, COMMPARE_SEED {run_seed}",
                  file=log)
            document = run_commpare(binary, folder, first, second, parameters, run_seed)
            found, left_out = front_records(randomisation, document)
            records.extend(found)
            skipped += left_out
    if skipped:
        print(f"warning: {counted(skipped, 'archive member')} with non-finite rescaled values "
              "left out",
              file=log)
    if not records:
        raise ReferenceFrontError("no run produced a finite front point")
    try:
        write_text(output, reference_text(records))
    except OSError as error:
        raise ReferenceFrontError(f"{output}: cannot write: {error.strerror or error}")
    print(f"{output}: {counted(len(records), 'point')} from "
          f"{counted(randomisations, 'randomisation')}", file=log)
    return records


def objective(text):
    try:
        return int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not an objective id") from None


def check_objectives(parser, args):
    """Refuses ids outside the table of the commpare executable, when it can be run."""
    try:
        ids = [row.id for row in objective_table(os.path.abspath(args.commpare))]
    except OSError:
        return  # the run itself reports the executable
    for name in ("first", "second"):
        if getattr(args, name) not in ids:
            parser.error(f"argument {name}: '{getattr(args, name)}' is not an objective id "
                         f"(one of {', '.join(map(str, ids))})")


def parse_arguments(argv, prog="reference_front.py"):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Write a reference file for commpare's maximum-distance selection from the "
        "fronts that commpare finds on degree-preserving randomisations of the network.",
    )
    parser.add_argument("network", help="the network file (commpare's format)")
    parser.add_argument("first", type=objective, help="first objective id")
    parser.add_argument("second", type=objective, help="second objective id")
    parser.add_argument("--out", required=True, metavar="FILE", help="the reference file to write")
    parser.add_argument("--commpare", default=find_binary(), metavar="BINARY",
                        help="the commpare executable (default: $COMMPARE, else commpare "
                        "on PATH, else build/src/commpare of this source tree)")
    parser.add_argument("--randomisations", type=positive_int, default=5, metavar="R",
                        help="number of randomised networks (default 5)")
    parser.add_argument("--seed", type=int, default=1,
                        help="seed from which every randomisation and run seed is derived "
                        "(default 1)")
    parser.add_argument("--work", metavar="DIR",
                        help="keep each randomisation's folder (network, console output, "
                        "results) under DIR; by default they go to a temporary folder")
    parser.add_argument("--swaps-per-edge", type=float, default=10.0, metavar="Q",
                        help="double edge swaps per edge in each randomisation (default 10)")
    parser.add_argument("--exit-type", type=int, default=1)
    parser.add_argument("--archive-size", type=int, default=100)
    parser.add_argument("--population-size", type=positive_int, default=100)
    parser.add_argument("--generation-count", type=positive_int, default=50)
    parser.add_argument("--crossover-rate", type=float, default=0.8)
    parser.add_argument("--mutation-rate", type=float, default=0.2)
    args = parser.parse_args(argv)
    check_objectives(parser, args)
    return args


def main(argv=None, prog="reference_front.py"):
    args = parse_arguments(sys.argv[1:] if argv is None else argv, prog)
    parameters = {
        "exit_type": args.exit_type,
        "archive_size": args.archive_size,
        "population_size": args.population_size,
        "generation_count": args.generation_count,
        "crossover_rate": args.crossover_rate,
        "mutation_rate": args.mutation_rate,
    }
    binary = os.path.abspath(args.commpare)
    work = os.path.abspath(args.work) if args.work else None

    def build(_):
        if not os.access(binary, os.X_OK):
            raise ReferenceFrontError(f"{binary}: not an executable file (build commpare first)")
        build_reference(args.network, args.first, args.second, args.out, binary,
                        args.randomisations, args.seed, parameters, work, args.swaps_per_edge)

    return run_tool(prog, build, args, label="")

