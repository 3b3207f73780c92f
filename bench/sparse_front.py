#!/usr/bin/python3
"""Sparse fronts: the default Python run beside igraph's Leiden on sparse, heterogeneous
graphs with planted communities.

For each graph (LFR-like graphs and a degree-corrected block model from the package's
benchmark generator, average degree 5 to 8, degree exponent 2 to 2.5; their largest
connected component, as real networks are studied, since a community is connected), runs
`commpare.run(graph, seed=s)` with every default for each seed (1, 2, 3) and igraph's
`community_leiden(objective_function="modularity", n_iterations=-1)` for ten seeds, and
reports, the worst over commpare's seeds:

- the highest-Q member's Q and community count, against Leiden's best Q and its count;
- the front's range of community counts and its largest gap: the members' community
  counts (one community and all singletons left out, as they are no scale) sorted, with the
  ends of the window [Leiden's count / 8, Leiden's count x 8] (clipped to 1 .. n) added,
  and the largest ratio of neighbours inside the window. A front that stops short of an end
  of the window shows the stretch up to that end as a gap;
- NMI and adjusted Rand index against the planted groups (igraph's compare_communities) of
  the highest-Q member and of Leiden's best partition;
- the wall time of one run against that of the ten Leiden runs;
- PASS or FAIL for the three targets: Q >= Leiden's best - 0.005; no gap above a factor
  of 2; time <= 2 x the ten Leiden runs (judged at 20,000 nodes only).

    bench/sparse_front.py [--quick] [--graphs NAME ...] [--seeds 1 2 3] [--out docs]
        [--work DIR] [--label TEXT] [--binary build/src/commpare] [--baseline OLD.json]

Writes sparse-front.md (the table), sparse-front.json (every figure) and sparse-front.png
(Q against community count of the first seed's front, per graph, Leiden's best marked) into
--out. --quick runs two 2,000-node graphs with one seed (about a minute); --binary runs the
command line's guided search (objectives 16 and 17, the Python defaults) instead of Python;
--baseline adds a table of an earlier JSON's figures beside these; --redraw writes the
table and figure again from a JSON without running anything. Graphs are generated once into
--work.
"""

import argparse
import hashlib
import json
import math
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir))
sys.path.insert(0, os.path.join(ROOT, "python"))

from commpare.tools import benchmark, sparse_graphs  # noqa: E402

LEIDEN_RUNS = 10
Q_TOLERANCE = 0.005
GAP_LIMIT = 2.0
TIME_LIMIT = 2.0
TIME_JUDGED_NODES = 20000
WINDOW = 8

# name: (generator kind, nodes, tau1, tau2, mu, average degree)
GRAPHS = {
    "lfr5k-mu0.3": ("lfr-cm", 5000, 2.2, 1.3, 0.3, 6),
    "lfr20k-mu0.2": ("lfr-cm", 20000, 2.5, 1.0, 0.2, 8),
    "lfr20k-mu0.35": ("lfr-cm", 20000, 2.2, 1.3, 0.35, 6),
    "lfr20k-mu0.5": ("lfr-cm", 20000, 2.0, 1.5, 0.5, 5),
    "lfr50k-mu0.3": ("lfr-cm", 50000, 2.2, 1.3, 0.3, 6),
    "dcsbm20k-mu0.3": ("dcsbm", 20000, 2.2, 1.3, 0.3, 7),
    "lfr2k-mu0.3": ("lfr-cm", 2000, 2.2, 1.3, 0.3, 6),
    "dcsbm2k-mu0.3": ("dcsbm", 2000, 2.2, 1.3, 0.3, 7),
    # graphs of the objective-pair harness (bench/pairs_front.py)
    "lfr1k-mu0.3": ("lfr-cm", 1000, 2.2, 1.3, 0.3, 8),
    "lfr10k-mu0.3": ("lfr-cm", 10000, 2.2, 1.3, 0.3, 8),
    "dcsbm3k-mu0.3": ("dcsbm", 3000, 2.2, 1.3, 0.3, 7),
}
DEFAULT_GRAPHS = ["lfr5k-mu0.3", "lfr20k-mu0.2", "lfr20k-mu0.35", "lfr20k-mu0.5",
                  "lfr50k-mu0.3", "dcsbm20k-mu0.3"]
QUICK_GRAPHS = ["lfr2k-mu0.3", "dcsbm2k-mu0.3"]
GRAPH_SEED = 1


def scale_counts(counts, nodes):
    """The distinct community counts that are a scale: one community and all singletons
    left out."""
    return sorted({c for c in counts if 1 < c < nodes})


def window(reference, nodes):
    """The counts [reference / 8, reference x 8] in which the front must leave no gap,
    clipped to 1 .. nodes."""
    return max(reference / WINDOW, 1.0), min(reference * WINDOW, float(nodes))


def widest_gap(counts, reference, nodes):
    """(ratio, lower, upper): the largest ratio between neighbouring scales of the front
    inside the window around `reference` and the two counts it lies between, the window's
    ends counting as neighbours: ratio 1 when the scales leave no room, the whole window's
    ratio when no member lies inside it. Of equal ratios the coarsest."""
    low, high = window(reference, nodes)
    points = [low] + [c for c in scale_counts(counts, nodes) if low < c < high] + [high]
    return max(((b / a, a, b) for a, b in zip(points, points[1:])),
               key=lambda gap: gap[0])


def largest_gap(counts, reference, nodes):
    return widest_gap(counts, reference, nodes)[0]


def verdicts(best_q, leiden_q, gap, seconds, leiden_seconds, nodes):
    """PASS/FAIL of the three targets; the time is judged at TIME_JUDGED_NODES only
    (None elsewhere)."""
    return {
        "q": best_q >= leiden_q - Q_TOLERANCE,
        "gaps": gap <= GAP_LIMIT,
        "time": seconds <= TIME_LIMIT * leiden_seconds if nodes == TIME_JUDGED_NODES else None,
    }


def worst_of(runs):
    """The worst figure of each kind over the seeds' runs: the lowest Q (with that run's
    community count), the largest gap (with that run's front range, the narrowest range of
    equal gaps), the longest time, the lowest NMI and ARI."""
    lowest = min(runs, key=lambda run: run["best"]["q"])
    widest = max(runs, key=lambda run: (run["gap"], run["coarsest"] / max(run["finest"], 1)))
    return {
        "q": lowest["best"]["q"],
        "communities": lowest["best"]["communities"],
        "seed_of_q": lowest["seed"],
        "gap": widest["gap"],
        "coarsest": widest["coarsest"],
        "finest": widest["finest"],
        "seed_of_gap": widest["seed"],
        "seconds": max(run["seconds"] for run in runs),
        "nmi": min(run["best"]["nmi"] for run in runs),
        "ari": min(run["best"]["ari"] for run in runs),
    }


def generator_stamp(argv):
    """The arguments and a digest of the generator's code: a graph is made again when
    either changes."""
    digest = hashlib.sha256()
    for module in (benchmark, sparse_graphs):
        with open(module.__file__, "rb") as file:
            digest.update(file.read())
    return {"arguments": argv, "generator": digest.hexdigest()}


def generate(name, work):
    """The graph's folder under `work`, generated when missing or made with other
    parameters or another version of the generator."""
    kind, nodes, tau1, tau2, mu, degree = GRAPHS[name]
    folder = os.path.join(work, name)
    argv = [kind, "--n", nodes, "--tau1", tau1, "--tau2", tau2, "--mu", mu,
            "--average-degree", degree, "--seed", GRAPH_SEED, "--out", folder]
    argv = [str(a) for a in argv]
    stamp = os.path.join(folder, "arguments.json")
    expected = generator_stamp(argv)
    try:
        with open(stamp) as file:
            if json.load(file) == expected:
                return folder
    except (OSError, ValueError):
        pass
    print(f"generating {name} ...", file=sys.stderr)
    if benchmark.main(argv, prog="benchmark") != 0:
        raise SystemExit(f"sparse_front.py: cannot generate {name}")
    with open(stamp, "w") as file:
        json.dump(expected, file)
    return folder


def read_graph(folder):
    """(igraph graph on 0..n-1, planted membership) of a generated folder's largest
    connected component, as real networks are studied: a community is connected, so a
    graph of many components cannot have fewer communities than components, and the gap
    window could start below what any partition reaches."""
    import igraph
    import numpy as np

    pairs = np.loadtxt(os.path.join(folder, "network.txt"), dtype=np.int64, ndmin=2)[:, :2]
    pairs = pairs[pairs[:, 0] < pairs[:, 1]] - 1
    truth = np.loadtxt(os.path.join(folder, "community.txt"), dtype=np.int64, ndmin=2)
    nodes = len(truth)
    graph = igraph.Graph(n=nodes, edges=pairs.tolist())
    membership = truth[np.argsort(truth[:, 0]), 1] - 1
    giant = max(graph.connected_components(), key=len)
    if len(giant) < nodes:
        graph = graph.induced_subgraph(sorted(giant))
        membership = membership[sorted(giant)]
    return graph, membership.tolist()


def write_network(graph, path):
    """The graph as the command line reads it: both directions, grouped by node from 1."""
    with open(path, "w") as file:
        for v, neighbours in enumerate(graph.get_adjlist()):
            file.writelines(f"{v + 1}\t{w + 1}\n" for w in neighbours)


class Stopwatch:
    """Wall time and processor time (this process's threads and its children's) of a
    block: on a shared machine the processor time shows how much of the wall time was
    waiting."""

    @staticmethod
    def _processor():
        children = resource.getrusage(resource.RUSAGE_CHILDREN)
        return time.process_time() + children.ru_utime + children.ru_stime

    def __enter__(self):
        self.wall, self.processor = time.perf_counter(), self._processor()
        return self

    def __exit__(self, *exc):
        self.wall = time.perf_counter() - self.wall
        self.processor = self._processor() - self.processor
        return False


def agreement(membership, truth):
    import igraph

    return {"nmi": igraph.compare_communities(membership, truth, method="nmi"),
            "ari": igraph.compare_communities(membership, truth, method="adjusted_rand")}


def run_leiden(graph, truth):
    """Ten Leiden runs (Python's random seeded 1..10, which igraph draws from): every Q and
    count, the time of the ten, and the best partition's figures."""
    runs = []
    with Stopwatch() as watch:
        for seed in range(1, LEIDEN_RUNS + 1):
            random.seed(seed)
            clustering = graph.community_leiden(objective_function="modularity",
                                                n_iterations=-1)
            runs.append(clustering.membership)
    scores = [graph.modularity(membership) for membership in runs]
    best = max(range(len(runs)), key=lambda i: scores[i])
    return {"seconds": watch.wall, "processor_seconds": watch.processor, "q_all": scores,
            "communities_all": [max(m) + 1 for m in runs],
            "best": {"q": scores[best], "communities": max(runs[best]) + 1, "seed": best + 1,
                     **agreement(runs[best], truth)}}


def python_run(graph, seed, folder):
    import commpare

    with Stopwatch() as watch:
        result = commpare.run(graph, seed=seed)
    return result, watch


def binary_run(binary):
    """A runner of the command line's guided search with Python's defaults (archive 100,
    population 100, 100 generations, rates 0.8 and 0.2, the guided search's default stop,
    which Python's runs share), objectives 16 and 17, every archive member listed with its
    membership (selection type 0)."""
    import commpare

    def run(graph, seed, folder):
        with tempfile.TemporaryDirectory() as scratch:
            network = os.path.join(scratch, "network.txt")
            write_network(graph, network)
            reference = os.path.join(scratch, "reference.txt")
            with open(reference, "w") as file:
                file.write("randomisation archive first second communities\n")
            with Stopwatch() as watch:
                subprocess.run([binary, "1", "100", "100", "100", "0.8", "0.2", network,
                                reference, "1", "0", "1", "16", "17", "--search", "guided",
                                "--quiet"],
                               check=True, stdout=subprocess.DEVNULL, cwd=scratch,
                               env={**os.environ, "COMMPARE_SEED": str(seed)})
            return commpare.load(network + "_16_17_result.json"), watch

    return run


def run_commpare(runner, graph, folder, seed, truth, reference):
    """One run's figures: its highest-Q member (first of equal Q) with Q recomputed by
    igraph, NMI and ARI; its front's counts and Q; its gap around Leiden's count."""
    result, watch = runner(graph, seed, folder)
    nodes = graph.vcount()
    best = max(result.archive, key=lambda member: (member.Q, -member.index))
    membership = list(best.membership.values())
    front = [(m.community_count, m.Q) for m in result.front]
    scales = scale_counts([c for c, _ in front], nodes) or [0]
    gap, lower, upper = widest_gap([c for c, _ in front], reference, nodes)
    return {
        "seed": seed,
        "seconds": watch.wall,
        "processor_seconds": watch.processor,
        "best": {"q": graph.modularity(membership), "q_reported": best.Q,
                 "communities": best.community_count, **agreement(membership, truth)},
        "front_communities": [c for c, _ in front],
        "front_q": [q for _, q in front],
        "coarsest": scales[0],
        "finest": scales[-1],
        "gap": gap,
        "gap_between": [lower, upper],
    }


def measure(name, folder, seeds, runner):
    graph, truth = read_graph(folder)
    nodes = graph.vcount()
    planted = {"q": graph.modularity(truth), "communities": max(truth) + 1}
    print(f"{name}: {nodes} nodes, {graph.ecount()} edges; Leiden x {LEIDEN_RUNS} ...",
          file=sys.stderr)
    leiden = run_leiden(graph, truth)
    runs = []
    for seed in seeds:
        print(f"{name}: commpare seed {seed} ...", file=sys.stderr)
        runs.append(run_commpare(runner, graph, folder, seed, truth,
                                 leiden["best"]["communities"]))
    worst = worst_of(runs)
    # The time is judged by the size the graph was generated at.
    judged = verdicts(worst["q"], leiden["best"]["q"], worst["gap"], worst["seconds"],
                      leiden["seconds"], GRAPHS[name][1])
    return {"name": name, "generator": dict(zip(
                ("kind", "nodes", "tau1", "tau2", "mu", "average_degree"), GRAPHS[name])),
            "nodes": nodes, "edges": graph.ecount(), "planted": planted, "leiden": leiden,
            "window": window(leiden["best"]["communities"], nodes), "runs": runs,
            "worst": worst, "pass": judged}


def verdict_text(value):
    return "n/a" if value is None else ("PASS" if value else "FAIL")


TABLE_HEAD = ("| graph | nodes | edges | planted groups | Leiden best Q (communities) | "
              "highest-Q member Q (communities) | front range | largest gap | NMI run / Leiden | "
              "ARI run / Leiden | time run / 10 Leiden | Q | gaps | time |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")


def table(graphs):
    rows = []
    for g in graphs:
        w, leiden, judged = g["worst"], g["leiden"], g["pass"]
        rows.append(
            f"| {g['name']} | {g['nodes']} | {g['edges']} | {g['planted']['communities']} | "
            f"{leiden['best']['q']:.4f} ({leiden['best']['communities']}) | "
            f"{w['q']:.4f} ({w['communities']}) | {w['coarsest']}..{w['finest']} | "
            f"{w['gap']:.2f} | {w['nmi']:.3f} / {leiden['best']['nmi']:.3f} | "
            f"{w['ari']:.3f} / {leiden['best']['ari']:.3f} | "
            f"{w['seconds']:.1f} s / {leiden['seconds']:.1f} s "
            f"({w['seconds'] / leiden['seconds']:.1f} x) | {verdict_text(judged['q'])} | "
            f"{verdict_text(judged['gaps'])} | {verdict_text(judged['time'])} |\n")
    return TABLE_HEAD + "".join(rows)


def seed_table(graphs):
    rows = []
    for g in graphs:
        for run in g["runs"]:
            best = run["best"]
            rows.append(f"| {g['name']} | {run['seed']} | {best['q']:.4f} | "
                        f"{best['communities']} | {run['coarsest']}..{run['finest']} | "
                        f"{run['gap']:.2f}{between(run)} | {best['nmi']:.3f} | {best['ari']:.3f} | "
                        f"{run['seconds']:.2f} s | {processor(run)} |\n")
        rows.append(f"| {g['name']} | Leiden x {LEIDEN_RUNS} | {g['leiden']['best']['q']:.4f} | "
                    f"{g['leiden']['best']['communities']} | | | {g['leiden']['best']['nmi']:.3f} "
                    f"| {g['leiden']['best']['ari']:.3f} | {g['leiden']['seconds']:.2f} s | "
                    f"{processor(g['leiden'])} |\n")
    return ("| graph | seed | Q | communities | front range | largest gap | NMI | ARI | time | "
            "processor time |\n|---|---|---|---|---|---|---|---|---|---|\n" + "".join(rows))


def between(run):
    """Where a run's largest gap lies, when the document holds it."""
    where = run.get("gap_between")
    return "" if where is None else f" ({where[0]:g}..{where[1]:g})"


def processor(figures):
    """Processor time of a run, when the document holds it."""
    seconds = figures.get("processor_seconds")
    return "" if seconds is None else f"{seconds:.2f} s"


def baseline_table(graphs, baseline):
    """Before -> now of the worst Q, gap and time, for the graphs both documents hold."""
    earlier = {g["name"]: g for g in baseline["graphs"]}
    rows = []
    for g in graphs:
        old = earlier.get(g["name"])
        if old is None:
            continue
        w, o = g["worst"], old["worst"]
        rows.append(f"| {g['name']} | {o['q']:.4f} -> {w['q']:.4f} | "
                    f"{o['communities']} -> {w['communities']} | "
                    f"{o['coarsest']}..{o['finest']} -> {w['coarsest']}..{w['finest']} | "
                    f"{o['gap']:.2f} -> {w['gap']:.2f} | {o['seconds']:.1f} -> "
                    f"{w['seconds']:.1f} s |\n")
    return ("| graph | Q | communities | front range | largest gap | time |\n"
            "|---|---|---|---|---|---|\n" + "".join(rows))


def markdown(document, baseline):
    head = document["state"]
    text = (f"# Sparse fronts: the default run beside Leiden\n\n"
            f"State: {head['label']} (commit {head['commit']}). Door: {head['door']}; seeds "
            f"{', '.join(map(str, document['seeds']))}, each figure the worst of them; "
            f"Leiden: best Q of {LEIDEN_RUNS} runs. Load average {head['load_before']} "
            f"before, {head['load_after']} after ({head['cpus']} processors).\n\n"
            "Targets: Q: the highest-Q member's Q >= Leiden's best - "
            f"{Q_TOLERANCE}; gaps: no gap above a factor of {GAP_LIMIT:g} between neighbouring "
            f"community counts of the front in [Leiden's count / {WINDOW}, x {WINDOW}] (the "
            "window's ends count as neighbours; one community and all singletons are no "
            f"scale); time: one run <= {TIME_LIMIT:g} x the ten Leiden runs, judged at "
            f"{TIME_JUDGED_NODES} nodes. Front range: the coarsest and finest scale of the "
            "front in the run of the largest gap.\n\n" + table(document["graphs"])
            + "\nEach run:\n\n" + seed_table(document["graphs"]))
    if baseline is not None:
        text += (f"\nAgainst {baseline['state']['label']} (commit "
                 f"{baseline['state']['commit']}):\n\n"
                 + baseline_table(document["graphs"], baseline))
    text += f"\n![Q against community count, the first seed's front](sparse-front.png)\n"
    return text


def figure(document, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    graphs = document["graphs"]
    columns = min(3, len(graphs))
    rows = math.ceil(len(graphs) / columns)
    fig, axes = plt.subplots(rows, columns, figsize=(4.2 * columns, 3.4 * rows), squeeze=False)
    for ax, g in zip(axes.flat, graphs):
        run = g["runs"][0]
        pairs = sorted(zip(run["front_communities"], run["front_q"]))
        ax.axvspan(*g["window"], color="0.92", label="gap window")
        ax.plot([c for c, _ in pairs], [q for _, q in pairs], "o", ms=3,
                label=f"front, seed {run['seed']}")
        ax.plot(g["leiden"]["best"]["communities"], g["leiden"]["best"]["q"], "r*", ms=12,
                label="Leiden, best of 10")
        ax.plot(g["planted"]["communities"], g["planted"]["q"], "kD", ms=5, label="planted")
        ax.set_xscale("log")
        ax.set_title(g["name"], fontsize=10)
        ax.set_xlabel("communities")
        ax.set_ylabel("Q")
    for ax in list(axes.flat)[len(graphs):]:
        ax.axis("off")
    axes.flat[0].legend(fontsize=7)
    fig.suptitle(f"{document['state']['label']} ({document['state']['commit']})", fontsize=10)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def state(label, door):
    def git(*argv):
        return subprocess.run(["git", "-C", ROOT, *argv], capture_output=True,
                              text=True).stdout.strip()

    commit = git("rev-parse", "--short", "HEAD") or "unknown"
    if git("status", "--porcelain", "--untracked-files=no"):
        commit += " with local changes"
    return {"label": label, "commit": commit, "door": door, "cpus": os.cpu_count(),
            "load_before": " ".join(f"{x:.1f}" for x in os.getloadavg())}


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="sparse_front.py",
        description="The default run's front beside igraph's Leiden on sparse graphs.")
    parser.add_argument("--quick", action="store_true",
                        help="two 2,000-node graphs and one seed (about a minute)")
    parser.add_argument("--graphs", nargs="+", choices=sorted(GRAPHS), metavar="NAME",
                        help=f"graphs to run (default: {' '.join(DEFAULT_GRAPHS)}; "
                        f"any of {', '.join(sorted(GRAPHS))})")
    parser.add_argument("--seeds", nargs="+", type=int, help="commpare's seeds "
                        "(default: 1 2 3; 1 with --quick)")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"), metavar="DIR",
                        help="folder of sparse-front.md, .json and .png (default: docs)")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(),
                                                       "commpare-sparse-graphs"),
                        metavar="DIR", help="folder of the generated graphs (default: "
                        "%(default)s)")
    parser.add_argument("--label", default="current state", help="what the run measures, "
                        "written above the table (default: %(default)s)")
    parser.add_argument("--binary", metavar="PATH", help="run this commpare binary's guided "
                        "search (objectives 16 17) instead of Python's default run")
    parser.add_argument("--baseline", metavar="JSON", help="an earlier sparse-front.json to "
                        "set beside these figures")
    parser.add_argument("--redraw", metavar="JSON", help="run nothing: write the table and "
                        "the figure again from this sparse-front.json (with --baseline, "
                        "beside an earlier one)")
    args = parser.parse_args(argv)
    args.graphs = args.graphs or (QUICK_GRAPHS if args.quick else DEFAULT_GRAPHS)
    args.seeds = args.seeds or ([1] if args.quick else [1, 2, 3])
    return args


def main(argv=None):
    args = parse_arguments(argv)
    baseline = None
    if args.baseline:
        with open(args.baseline) as file:
            baseline = json.load(file)
    if args.redraw:
        with open(args.redraw) as file:
            document = json.load(file)
        write_outputs(document, baseline, args.out)
        return 0
    if args.binary:
        runner, door = binary_run(os.path.abspath(args.binary)), f"command line {args.binary}"
    else:
        runner, door = python_run, "Python commpare.run(graph, seed=s)"
    document = {"state": state(args.label, door), "seeds": args.seeds, "graphs": []}
    for name in args.graphs:
        folder = generate(name, args.work)
        document["graphs"].append(measure(name, folder, args.seeds, runner))
    document["state"]["load_after"] = " ".join(f"{x:.1f}" for x in os.getloadavg())
    write_outputs(document, baseline, args.out)
    return 0


def write_outputs(document, baseline, out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "sparse-front.json"), "w") as file:
        json.dump(document, file, indent=1)
    with open(os.path.join(out, "sparse-front.md"), "w") as file:
        file.write(markdown(document, baseline))
    figure(document, os.path.join(out, "sparse-front.png"))
    print(table(document["graphs"]))


if __name__ == "__main__":
    sys.exit(main())
