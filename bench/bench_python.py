#!/usr/bin/env -S /usr/bin/python3
"""The Python door at scale: `commpare.run` on a graph in memory against the
command line on the same graph, file reading included.

    bench/bench_python.py [--nodes 100000] [--generations 10] [--population 100]
                            [--paths networkx] [--binary build/src/commpare]

The graph is build/bench-graphs/lfr<nodes>/network.txt (made by
bench/bench_run.sh) or, from 1,000,000 nodes on, planted<nodes>/network.txt.
Each path runs in a fresh process: it builds the graph in memory (networkx,
igraph or a numpy m x 2 array of node indexes, nodes 0 .. n-1), resets the
process's peak resident memory, times `commpare.run(graph, ...)` and reads the
new peak. "beyond the graph" is that peak minus the resident memory just before
the run (interpreter, modules and the graph). The command line runs the same
design search (same seed, archive 100, max-modularity selection, --quiet) and is
measured by /usr/bin/time. PYTHONPATH and COMMPARE_BUILD_DIR choose the package
and the compiled module, so a checkout of an older commit can be measured too.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
PYTHON = "/usr/bin/python3"


def memory_kib(field):
    with open("/proc/self/status") as status:
        return int(re.search(rf"{field}:\s+(\d+)", status.read()).group(1))


def read_pairs(path):
    """The file's adjacency entries as 0-based (u, v) rows with u < v: each edge once."""
    import numpy as np

    entries = np.fromfile(path, dtype=np.int64, sep=" ").reshape(-1, 2) - 1
    return entries[entries[:, 0] < entries[:, 1]], int(entries.max()) + 1


def build(path, kind):
    pairs, n = read_pairs(path)
    if kind == "numpy":
        return pairs
    if kind == "igraph":
        import igraph

        return igraph.Graph(n=n, edges=pairs)
    import networkx as nx

    graph = nx.Graph()
    graph.add_nodes_from(range(n))
    graph.add_edges_from(pairs.tolist())
    return graph


def child(args):
    """One measured run in this process; prints one JSON line."""
    import gc

    import commpare

    before_graph = memory_kib("VmRSS")
    graph = build(args.network, args.child)
    gc.collect()
    with_graph = memory_kib("VmRSS")
    with open("/proc/self/clear_refs", "w") as reset:
        reset.write("5")  # the peak (VmHWM) starts again from the current size
    start = time.perf_counter()
    result = commpare.run(graph, (16, 17), population=args.population,
                          generations=args.generations, selection="max-modularity",
                          search="design", seed=1)
    wall = time.perf_counter() - start
    peak = memory_kib("VmHWM")
    best = result.selected[0] if result.selected else None
    print(json.dumps({
        "wall": wall, "peak_kib": peak, "graph_kib": with_graph - before_graph,
        "beyond_graph_kib": peak - with_graph, "members": len(result.front),
        "Q": best.Q if best else None,
    }))


def measure_child(args, kind):
    command = [PYTHON, os.path.realpath(__file__), "--child", kind, "--network", args.network,
               "--population", str(args.population), "--generations", str(args.generations)]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return json.loads(output.strip().splitlines()[-1])


def measure_command_line(args):
    with tempfile.TemporaryDirectory() as folder:
        network = os.path.join(folder, "network.txt")
        os.symlink(os.path.abspath(args.network), network)
        reference = os.path.join(folder, "reference.txt")
        with open(reference, "w") as stream:
            stream.write("header\n")
        timing = os.path.join(folder, "time")
        command = ["/usr/bin/time", "-f", "%e %M", "-o", timing, args.binary, "--quiet", "1", "100", str(args.population), str(args.generations), "0.8", "0.2",
                   network, reference, "1", "1", "1", "16", "17"]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, COMMPARE_SEED="1"))
        with open(timing) as stream:
            wall, peak = stream.read().split()[-2:]
        with open(network + "_16_17_result.json") as stream:
            document = json.load(stream)
    selected = document["selection"]["indices"]
    q = document["archive"][selected[0]]["Q"] if selected else None
    return {"wall": float(wall), "peak_kib": int(peak), "Q": q}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--nodes", type=int, default=100_000)
    parser.add_argument("--generations", type=int, default=10)
    parser.add_argument("--population", type=int, default=100)
    parser.add_argument("--paths", default="networkx",
                        help="comma-separated: networkx, igraph, numpy (default networkx)")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "src", "commpare"),
                        help="the command line to compare with; 'none' skips it")
    parser.add_argument("--network", help="a network file instead of the generated graph")
    parser.add_argument("--child", choices=["networkx", "igraph", "numpy"], help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.network is None:
        graphs = os.environ.get("COMMPARE_BENCH_GRAPHS", os.path.join(ROOT, "build", "bench-graphs"))
        folder = f"planted{args.nodes}" if args.nodes >= 1_000_000 else f"lfr{args.nodes}"
        args.network = os.path.join(graphs, folder, "network.txt")
        if not os.path.isfile(args.network):
            sys.exit(f"{args.network} is missing: make it with bench/bench_run.sh "
                     f"build/src/commpare 1 {args.nodes}")
    if args.child:
        return child(args)

    print(f"{args.network}: design search, population {args.population}, "
          f"{args.generations} generations, archive 100, ids 16 and 17, seed 1")
    cli = None
    if args.binary != "none":
        cli = measure_command_line(args)
        print(f"command line (file reading included): {cli['wall']:.2f} s wall, peak "
              f"{cli['peak_kib'] / 1024:.1f} MiB, Q {cli['Q']}")
    for kind in args.paths.split(","):
        got = measure_child(args, kind)
        line = (f"commpare.run on {kind}: {got['wall']:.2f} s wall, peak beyond the graph "
                f"{got['beyond_graph_kib'] / 1024:.1f} MiB (graph {got['graph_kib'] / 1024:.1f} "
                f"MiB, process peak {got['peak_kib'] / 1024:.1f} MiB), Q {got['Q']}")
        if cli:
            line += (f"; ratios to the command line: time {got['wall'] / cli['wall']:.2f}, "
                     f"memory {got['beyond_graph_kib'] / cli['peak_kib']:.2f}")
        print(line, flush=True)


if __name__ == "__main__":
    main()
