#!/usr/bin/python3
"""A whole default Python run against one leidenalg run, at 20,000 nodes.

For a degree-corrected block model with blocks of 50 to 500 nodes and an LFR-like
graph at mixing 0.3 (the package's benchmark generator, largest connected component),
both sides start from the same igraph graph:

    commpare.run(G, seed=s)                      # every default
    leidenalg.find_partition(G, leidenalg.ModularityVertexPartition,
                             n_iterations=-1, seed=s)

for seeds 1, 2, 3, alternating the two so that both see the same machine. Reports the
medians of the wall times, their ratio, and the Q of commpare's answer (`selected[0]`,
the member of highest Q) beside leidenalg's median Q.

    bench/bench_default_run.py [--seeds 1 2 3] [--graphs NAME ...] [--work DIR]

COMMPARE_BUILD_DIR chooses the compiled module. Targets: time ratio <= 1 and
commpare's median Q >= leidenalg's median Q.
"""

import argparse
import os
import statistics
import sys
import time
import warnings

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir))
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))

import sparse_front  # noqa: E402  (puts this checkout's package first on the path)

# name: (generator kind, nodes, tau1, tau2, mu, average degree, extra arguments)
GRAPHS = {
    "dcsbm20k-blocks50-500": ("dcsbm", 20000, 2.2, 1.3, 0.3, 10,
                              ["--min-community", "50", "--max-community", "500"]),
    "lfr20k-mu0.3": ("lfr-cm", 20000, 2.2, 1.3, 0.3, 10, []),
}


def generate(name, work):
    kind, nodes, tau1, tau2, mu, degree, extra = GRAPHS[name]
    folder = os.path.join(work, name)
    if os.path.exists(os.path.join(folder, "community.txt")):
        return folder
    argv = [kind, "--n", nodes, "--tau1", tau1, "--tau2", tau2, "--mu", mu,
            "--average-degree", degree, "--seed", 1, "--out", folder] + extra
    print(f"generating {name} ...", file=sys.stderr)
    if sparse_front.benchmark.main([str(a) for a in argv], prog="benchmark") != 0:
        raise SystemExit(f"bench_default_run.py: cannot generate {name}")
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3])
    parser.add_argument("--graphs", nargs="+", choices=sorted(GRAPHS), default=sorted(GRAPHS))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "bench-graphs"))
    args = parser.parse_args()
    try:
        import leidenalg
    except ImportError:
        raise SystemExit("bench_default_run.py: needs leidenalg (Debian's python3-leidenalg)")
    import commpare

    print("| graph | nodes | links | commpare s | leidenalg s | ratio | commpare Q | "
          "leidenalg Q | targets |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name in args.graphs:
        graph, _ = sparse_front.read_graph(generate(name, args.work))
        ours, theirs, our_q, their_q = [], [], [], []
        for seed in args.seeds:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                start = time.perf_counter()
                result = commpare.run(graph, seed=seed)
                ours.append(time.perf_counter() - start)
            our_q.append(result.selected[0].Q)
            start = time.perf_counter()
            found = leidenalg.find_partition(graph, leidenalg.ModularityVertexPartition,
                                             n_iterations=-1, seed=seed)
            theirs.append(time.perf_counter() - start)
            their_q.append(graph.modularity(found.membership))
        ratio = statistics.median(ours) / statistics.median(theirs)
        met = ratio <= 1.0 and statistics.median(our_q) >= statistics.median(their_q)
        print(f"| {name} | {graph.vcount()} | {graph.ecount()} | {statistics.median(ours):.3f} | "
              f"{statistics.median(theirs):.3f} | {ratio:.2f} | {statistics.median(our_q):.5f} | "
              f"{statistics.median(their_q):.5f} | {'met' if met else 'NOT met'} |", flush=True)


if __name__ == "__main__":
    main()
