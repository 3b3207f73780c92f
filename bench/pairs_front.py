#!/usr/bin/python3
"""Every objective pair's front against a pool of peer partitions.

For each graph (bench/pair_graphs.py, or a network file given with --network), builds a
pool of partitions from peer algorithms:

- Leiden (RB configuration, leidenalg) at 40 resolutions from 0.01 to 300, seeds 1 and 2;
- Leiden CPM (leidenalg) at 20 resolutions, a ladder of densities from a quarter of the
  graph's density to 1;
- igraph's label propagation, seeds 1 to 5; igraph's Infomap;
- every cut of igraph's Walktrap dendrogram, up to 300 communities;
- the connected components; every node alone;

scores every pool partition on all 13 objectives with one `commpare.evaluate` call, and runs
`commpare.run(graph, objectives=(a, b), seed=s)` with every other default for all 78 pairs
and each seed. Both sides are scored by the same code.

Per graph and pair the space is fixed by the pool alone: each objective is normalised by its
range over all pool partitions (not only the pool's front), and the hypervolume is measured
to the reference point (1.1, 1.1), so the same front has the same figure for every seed and
before and after a change. Reported per cell: HV(run) / HV(pool front), the coverage both
ways (the share of one front weakly dominated by the other) and the additive
epsilon-indicator both ways (in the normalised space).

    bench/pairs_front.py [--graphs NAME ...] [--network FILE ...] [--seeds 1 2 3]
        [--pairs 1-4 16-17 ...] [--search guided|design] [--out docs] [--work DIR]
        [--label TEXT] [--kept-aside] [--redraw JSON]

Writes pairs-front.md (the table), pairs-front.json (every figure) and pairs-front.png (a
heat map of the median-of-seeds ratio, graph x pair) into --out. Pools are kept in --work
and built again only when missing. --kept-aside adds the graphs kept aside for final
measurements. The peer libraries (python3-igraph, python3-leidenalg, python3-matplotlib)
are required: without one the harness stops and names the package.
"""

import argparse
import datetime
import itertools
import json
import os
import platform
import statistics
import sys
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir))
sys.path.insert(0, os.path.join(ROOT, "python"))
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
# The sweep's hypervolume: one definition of the front, its area and the reference point.
sys.path.insert(0, os.path.join(ROOT, "workflow", "scripts"))

from hypervolume import REFERENCE, hypervolume, nondominated  # noqa: E402

OBJECTIVES = (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17)
PAIRS = list(itertools.combinations(OBJECTIVES, 2))
RB_RESOLUTIONS = 40
CPM_RESOLUTIONS = 20
WALKTRAP_CUTS = 300

PEERS = (("igraph", "python3-igraph"), ("leidenalg", "python3-leidenalg"),
         ("matplotlib", "python3-matplotlib"))


def require_peers():
    """Stops with the Debian package to install when a peer library is missing: a smaller
    pool would make every figure look better than it is."""
    for module, package in PEERS:
        try:
            __import__(module)
        except ImportError:
            raise SystemExit(f"pairs_front.py: the pool needs {module}; install {package} "
                             f"(apt-get install {package})") from None


def log_ladder(low, high, count):
    return [low * (high / low) ** (i / (count - 1)) for i in range(count)]


def peer_pool(graph):
    """(membership lists, the algorithm of each) of the peer pool, distinct partitions
    only."""
    import igraph
    import leidenalg

    pool, origin, seen = [], [], set()

    def add(membership, name):
        relabel = {}
        canonical = tuple(relabel.setdefault(c, len(relabel)) for c in membership)
        if canonical not in seen:
            seen.add(canonical)
            pool.append(list(canonical))
            origin.append(name)

    n = graph.vcount()
    for gamma in log_ladder(0.01, 300.0, RB_RESOLUTIONS):
        for seed in (1, 2):
            part = leidenalg.find_partition(graph, leidenalg.RBConfigurationVertexPartition,
                                            resolution_parameter=gamma, seed=seed,
                                            n_iterations=-1)
            add(part.membership, "leiden-rb")
    density = 2.0 * graph.ecount() / max(n * (n - 1), 1)
    for gamma in log_ladder(max(density / 4, 1e-6), 1.0, CPM_RESOLUTIONS):
        part = leidenalg.find_partition(graph, leidenalg.CPMVertexPartition,
                                        resolution_parameter=gamma, seed=1, n_iterations=-1)
        add(part.membership, "leiden-cpm")
    for seed in range(1, 6):
        igraph.set_random_number_generator(__import__("random").Random(seed))
        add(graph.community_label_propagation().membership, "label-propagation")
    igraph.set_random_number_generator(__import__("random").Random(1))
    add(graph.community_infomap().membership, "infomap")
    dendrogram = graph.community_walktrap()
    components = len(graph.connected_components())
    for k in range(max(1, components), min(WALKTRAP_CUTS, n) + 1):
        try:
            add(dendrogram.as_clustering(k).membership, "walktrap")
        except (igraph.InternalError, ValueError):
            continue
    add(graph.connected_components().membership, "components")
    add(list(range(n)), "singletons")
    return pool, origin


def score_pool(graph, pool):
    import commpare

    values = []
    for membership in pool:
        scores = commpare.evaluate(graph, membership, ids=OBJECTIVES)
        values.append([scores[i] for i in OBJECTIVES])
    return values


def load_pool(name, graph, work):
    """The pool of `name` with its scores, from --work when it was built before."""
    path = os.path.join(work, f"pool-{name}.json")
    if os.path.exists(path):
        with open(path) as file:
            kept = json.load(file)
        if kept.get("nodes") == graph.vcount() and kept.get("links") == graph.ecount():
            return kept
    started = time.perf_counter()
    pool, origin = peer_pool(graph)
    built = time.perf_counter() - started
    started = time.perf_counter()
    values = score_pool(graph, pool)
    scored = time.perf_counter() - started
    kept = {"nodes": graph.vcount(), "links": graph.ecount(), "origin": origin,
            "values": values, "communities": [max(m) + 1 for m in pool],
            "build_seconds": built, "score_seconds": scored}
    os.makedirs(work, exist_ok=True)
    with open(path, "w") as file:
        json.dump(kept, file)
    return kept


def coverage(a, b):
    """Share of the points of b that some point of a weakly dominates."""
    if not b:
        return 1.0
    return sum(any(p[0] <= q[0] and p[1] <= q[1] for p in a) for q in b) / len(b)


def epsilon(a, b):
    """Additive epsilon-indicator: the least e such that every point of b is weakly
    dominated by some point of a moved by e in each objective."""
    return max(min(max(p[0] - q[0], p[1] - q[1]) for p in a) for q in b)


def normaliser(values, i, j):
    """Maps raw (v_i, v_j) into the pool's space: each objective's range over the whole
    pool to [0, 1]."""
    def span(k):
        column = [v[k] for v in values]
        low, high = min(column), max(column)
        return low, (high - low) if high > low else 1.0

    (li, si), (lj, sj) = span(i), span(j)
    return lambda x, y: ((x - li) / si, (y - lj) / sj)


def compare(pool_values, run_points, a, b):
    i, j = OBJECTIVES.index(a), OBJECTIVES.index(b)
    scale = normaliser(pool_values, i, j)
    pool_front = nondominated(scale(v[i], v[j]) for v in pool_values)
    run_front = nondominated(scale(x, y) for x, y in run_points)
    pool_hv = hypervolume(pool_front)
    run_hv = hypervolume(run_front)
    return {
        "ratio": run_hv / pool_hv if pool_hv > 0 else (1.0 if run_hv >= pool_hv else 0.0),
        "hv_run": run_hv, "hv_pool": pool_hv,
        "covers_pool": coverage(run_front, pool_front),
        "pool_covers": coverage(pool_front, run_front),
        "eps_run_to_pool": epsilon(run_front, pool_front),
        "eps_pool_to_run": epsilon(pool_front, run_front),
        "run_points": len(run_front), "pool_points": len(pool_front),
    }


def run_front(graph, a, b, seed, search):
    import warnings

    import commpare

    started = time.perf_counter()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        result = commpare.run(graph, objectives=(a, b), seed=seed, search=search)
    seconds = time.perf_counter() - started
    return [tuple(m.raw) for m in result.front], seconds


def parse_pair(text):
    a, b = (int(x) for x in text.split("-"))
    return (min(a, b), max(a, b))


def summarise(cells):
    """Per graph: cells whose median ratio is at least 0.99, the lowest median, and the
    share of cells whose worst seed is at least 0.95."""
    medians = [statistics.median(c["ratios"]) for c in cells]
    worst = [min(c["ratios"]) for c in cells]
    return {
        "pairs": len(cells),
        "median_at_least_0.99": sum(m >= 0.99 for m in medians),
        "median_below_0.95": sum(m < 0.95 for m in medians),
        "lowest_median": min(medians),
        "worst_seed_at_least_0.95": sum(w >= 0.95 for w in worst) / len(worst),
        "lowest_worst_seed": min(worst),
    }


def add_baseline(document, paths):
    """Keeps the summaries of earlier documents (their cells left out) under
    "baseline", graphs of several documents merged in order."""
    for path in paths:
        with open(path) as file:
            earlier = json.load(file)
        base = document.setdefault("baseline", {
            "label": earlier.get("label", ""), "date": earlier["date"],
            "command": earlier["command"], "graphs": {}})
        for name, graph in earlier["graphs"].items():
            base["graphs"][name] = {"summary": graph["summary"],
                                    "median_seconds": graph["median_seconds"]}


def summary_cells(graph):
    """A graph's summary as the table's cells from "pairs with median >= 0.99" on."""
    s = graph["summary"]
    return (f"{s['median_at_least_0.99']} / {s['pairs']} | {s['median_below_0.95']} | "
            f"{s['lowest_median']:.3f} | {100 * s['worst_seed_at_least_0.95']:.0f} % | "
            f"{s['lowest_worst_seed']:.3f} | {graph['median_seconds']:.2f} |")


def write_table(document, out):
    lines = [
        "# Every pair's front against a peer pool",
        "",
        f"Measured {document['date']} on {document['machine']}, with "
        f"`{document['command']}` (search `{document['search']}`, seeds "
        f"{', '.join(map(str, document['seeds']))}).",
        "",
        "HV ratio: the hypervolume of the default run's front over that of the pool's front, "
        "in the pool's normalised space (reference point 1.1). Median: of the seeds. "
        "Targets: median ≥ 0.99 in at least 75 of the 78 pairs, no median below 0.95, the "
        "worst seed ≥ 0.95 in at least 90 % of the cells.",
        "",
        "| graph | nodes | pool | pairs with median ≥ 0.99 | medians < 0.95 | lowest median "
        "| worst seed ≥ 0.95 | lowest worst seed | run time (median, s) |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    for name, graph in document["graphs"].items():
        lines.append(f"| {name} | {graph['nodes']} | {graph['pool_size']} | {summary_cells(graph)}")
    baseline = document.get("baseline")
    if baseline:
        lines += ["", f"The same table for {baseline['label'] or 'the baseline'} "
                  f"(measured {baseline['date']}, `{baseline['command']}`):", "",
                  "| graph | pairs with median ≥ 0.99 | medians < 0.95 | lowest median "
                  "| worst seed ≥ 0.95 | lowest worst seed | run time (median, s) |",
                  "|---|---|---|---|---|---|---|"]
        for name, graph in baseline["graphs"].items():
            lines.append(f"| {name} | {summary_cells(graph)}")
    lines += ["", "Cells whose median is below 0.99 (graph, pair: the seeds' ratios):", ""]
    for name, graph in document["graphs"].items():
        weak = [c for c in graph["cells"] if statistics.median(c["ratios"]) < 0.99]
        for c in sorted(weak, key=lambda c: statistics.median(c["ratios"])):
            lines.append(f"- {name}, ({c['pair'][0]}, {c['pair'][1]}): "
                         + ", ".join(f"{r:.3f}" for r in c["ratios"]))
    with open(os.path.join(out, "pairs-front.md"), "w") as file:
        file.write("\n".join(lines) + "\n")


def draw(document, out):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    names = list(document["graphs"])
    pairs = [tuple(c["pair"]) for c in next(iter(document["graphs"].values()))["cells"]]
    grid = []
    for name in names:
        by_pair = {tuple(c["pair"]): statistics.median(c["ratios"])
                   for c in document["graphs"][name]["cells"]}
        grid.append([min(by_pair.get(p, float("nan")), 1.1) for p in pairs])
    figure, axes = plt.subplots(figsize=(max(8, 0.22 * len(pairs)), 0.45 * len(names) + 2))
    image = axes.imshow(grid, aspect="auto", cmap="RdYlGn", vmin=0.5, vmax=1.1)
    axes.set_yticks(range(len(names)), names)
    axes.set_xticks(range(len(pairs)), [f"{a}-{b}" for a, b in pairs], rotation=90,
                    fontsize=6)
    axes.set_title("HV(run) / HV(pool), median of seeds")
    figure.colorbar(image, ax=axes, fraction=0.02)
    figure.tight_layout()
    figure.savefig(os.path.join(out, "pairs-front.png"), dpi=110)
    plt.close(figure)


def main(argv=None):
    from pair_graphs import GRAPHS, make

    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--graphs", nargs="+", metavar="NAME")
    parser.add_argument("--network", nargs="+", default=[], metavar="FILE")
    parser.add_argument("--kept-aside", action="store_true")
    parser.add_argument("--seeds", nargs="+", type=int, default=[1, 2, 3])
    parser.add_argument("--pairs", nargs="+", type=parse_pair)
    parser.add_argument("--search", default="guided", choices=("guided", "design"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "pairs-front"))
    parser.add_argument("--label", default="")
    parser.add_argument("--redraw", metavar="JSON")
    parser.add_argument("--baseline", nargs="+", default=[], metavar="JSON",
                        help="earlier pairs-front.json files whose tables are shown beside "
                             "(their graphs merged)")
    args = parser.parse_args(argv)
    require_peers()
    if args.redraw:
        with open(args.redraw) as file:
            document = json.load(file)
        add_baseline(document, args.baseline)
        os.makedirs(args.out, exist_ok=True)
        write_table(document, args.out)
        draw(document, args.out)
        return 0

    import igraph

    names = args.graphs or [n for n, (_, _, aside) in GRAPHS.items()
                            if args.kept_aside or not aside]
    unknown = [n for n in names if n not in GRAPHS]
    if unknown:
        raise SystemExit(f"pairs_front.py: no graph named {unknown[0]!r}; known: "
                         + ", ".join(GRAPHS))
    graphs = [(n, lambda n=n: make(n, args.work)[0]) for n in names]
    for path in args.network:
        import commpare

        def read(path=path):
            network = commpare.as_network(path)
            graph = igraph.Graph(n=len(network.nodes))
            offsets, neighbours = network.offsets, network.neighbours
            graph.add_edges([(u, int(neighbours[e])) for u in range(len(network.nodes))
                             for e in range(offsets[u], offsets[u + 1])
                             if u < int(neighbours[e])])
            return graph
        graphs.append((os.path.basename(path), read))
    pairs = args.pairs or PAIRS
    document = {
        "date": datetime.date.today().isoformat(),
        "machine": f"{platform.machine()}, {os.cpu_count()} cores, {platform.node()}",
        "command": "bench/pairs_front.py " + " ".join(argv if argv is not None
                                                      else sys.argv[1:]),
        "search": args.search, "seeds": args.seeds, "label": args.label, "graphs": {},
    }
    for name, build in graphs:
        graph = build()
        pool = load_pool(name, graph, args.work)
        print(f"{name}: {graph.vcount()} nodes, {graph.ecount()} links, pool of "
              f"{len(pool['values'])} partitions", file=sys.stderr)
        cells, seconds = [], []
        for a, b in pairs:
            ratios, figures = [], []
            for seed in args.seeds:
                points, took = run_front(graph, a, b, seed, args.search)
                seconds.append(took)
                figure = compare(pool["values"], points, a, b)
                figure["seconds"] = took
                figures.append(figure)
                ratios.append(figure["ratio"])
            cells.append({"pair": [a, b], "ratios": ratios, "seeds": figures})
            print(f"  ({a}, {b}): " + " ".join(f"{r:.3f}" for r in ratios), file=sys.stderr)
        document["graphs"][name] = {
            "nodes": graph.vcount(), "links": graph.ecount(),
            "pool_size": len(pool["values"]), "pool_seconds": pool["build_seconds"],
            "median_seconds": statistics.median(seconds), "cells": cells,
            "summary": summarise(cells),
        }
    add_baseline(document, args.baseline)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "pairs-front.json"), "w") as file:
        json.dump(document, file, indent=1)
    write_table(document, args.out)
    draw(document, args.out)
    for name, graph in document["graphs"].items():
        print(name, json.dumps(graph["summary"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
