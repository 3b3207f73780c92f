#!/usr/bin/env -S /usr/bin/python3
"""Search quality on benchmark graphs: commpare's design and guided searches next to igraph.

For every graph (generated with `python3 -m commpare benchmark`, or the karate
club from examples/), every objective pair, every search and every seed, the
script runs commpare once with measure type 0 (NMI against the graph's
community.txt) and selection type 2, and reads the JSON results file the run
writes beside its results file. From it come

  sel1      NMI of the member that selection type 1 reports (the first member
            of highest Q; the archive after the generations does not depend
            on the selection type, so one run serves both),
  sel2      NMI of the member that selection type 2 reports, against the
            reference file given (by default a fixed front of four points
            from (0, 1) to (1, 0), the same for every graph and pair),
  best      NMI of the best archive member (picked knowing the truth: an
            upper bound on any selection rule),
  distinct  the number of distinct archive members (by raw objective values,
            Q and community count),
  ms/gen    the run's elapsed milliseconds over its generations (the
            generations, the final normalisation and selection; the initial
            population is not timed).

The weighted graphs (communities held only by the weights of a dense graph)
are run with --weights, and leave out pairs with id 9, which takes whole-number
weights only; igraph's peers get the same weights.

igraph's Leiden (modularity) and Louvain run on the same graphs over
--peer-seeds seeds of Python's generator (which igraph draws from). NMI is
2 I / (H_A + H_B) throughout, the tool's own definition and igraph's "nmi".

Writes <out>/<name>.md (tables), <out>/<name>.png (NMI against z_out on the
four-group benchmark and against realised mixing on LFR 1,000; one line per
search and pair, and per peer) and <out>/<name>.json (every figure). The
preset "tiny" is a seconds-long check; "full" is the issue's configuration.
"""

import argparse
import concurrent.futures
import json
import math
import os
import pathlib
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
PYTHON = "/usr/bin/python3"
# The benchmark graphs come from `python3 -m commpare benchmark`.
GENERATOR = [PYTHON, "-m", "commpare", "benchmark"]
KARATE = ROOT / "examples" / "karate"

LFR_COMMON = ["--tau1", "3", "--tau2", "1.5", "--average-degree", "10", "--max-degree", "50",
              "--min-community", "20", "--max-community", "100"]
# name -> (arguments of the benchmark generator, or None for karate; kind; x value for the figure)
GRAPHS = {f"gn{z}": (["gn", "--zout", str(z)], "gn", z) for z in range(1, 9)}
GRAPHS.update({
    "lfr1k-mu0.1": (["lfr", "--n", "1000", "--mu", "0.1", *LFR_COMMON], "lfr1k", None),
    "lfr1k-mu0.3": (["lfr", "--n", "1000", "--mu", "0.3", *LFR_COMMON], "lfr1k", None),
    "lfr1k-mu0.5": (["lfr", "--n", "1000", "--mu", "0.5", *LFR_COMMON], "lfr1k", None),
    "lfr10k-mu0.3": (["lfr", "--n", "10000", "--mu", "0.3", *LFR_COMMON], "lfr10k", None),
    "karate": (None, "karate", None),
    # Communities held only by the weights: a complete graph of 60 nodes, and a
    # sparser one of 500 where each node has more links out of its group than
    # in it. Both searches read them with --weights, igraph's peers with weights=.
    "weighted60": (["weighted", "--groups", "3", "--size", "20", "--inside", "10",
                    "--between", "1", "--noise", "0.5"], "weighted", None),
    "weighted500": (["weighted", "--groups", "10", "--size", "50", "--density", "0.2",
                     "--inside", "6", "--between", "1", "--noise", "0.5"], "weighted", None),
})
# Sparse graphs with heavy-tailed degrees, as real networks are (run with --graphs; the full
# preset leaves them out, bench/sparse_front.py measures the default run on larger ones).
SPARSE_COMMON = ["--n", "5000", "--tau1", "2.2", "--tau2", "1.3", "--mu", "0.3"]
GRAPHS.update({
    "lfr-cm5k-mu0.3": (["lfr-cm", *SPARSE_COMMON, "--average-degree", "6"], "lfr-cm", None),
    "dcsbm5k-mu0.3": (["dcsbm", *SPARSE_COMMON, "--average-degree", "7"], "dcsbm", None),
})
SPARSE_KINDS = {"lfr-cm": "sparse LFR-like", "dcsbm": "degree-corrected block model"}
PAIRS = [(16, 17), (8, 1), (8, 11), (1, 2), (4, 9)]
SEARCHES = ["design", "guided"]
GENERIC_REFERENCE = (
    "randomisation archive first second communities\n"
    "1 0 0.000000 1.000000 1\n"
    "1 1 0.250000 0.600000 3\n"
    "1 2 0.500000 0.350000 6\n"
    "1 3 1.000000 0.000000 10\n"
)
PRESETS = {
    "tiny": {"graphs": ["gn3", "karate"], "pairs": [(16, 17), (8, 1)], "seeds": 1,
             "population": 12, "generations": 4, "archive": 20, "peer_seeds": 2},
    # LFR 10,000 takes about a minute a run: only the two pairs its target
    # names, over two seeds.
    "full": {"graphs": [name for name, graph in GRAPHS.items() if graph[1] not in SPARSE_KINDS],
             "pairs": PAIRS, "seeds": 3,
             "population": 100, "generations": 100, "archive": 100, "peer_seeds": 20,
             "limits": {"lfr10k-mu0.3": {"pairs": [(16, 17), (8, 1)], "seeds": 2}}},
}


def pairs_of(settings, name):
    pairs = settings.get("limits", {}).get(name, {}).get("pairs", settings["pairs"])
    if is_weighted(name):
        # Id 9 counts links and takes whole-number weights only; these are real.
        pairs = [pair for pair in pairs if 9 not in pair]
    return pairs


def is_weighted(name):
    return GRAPHS.get(name, (None, None, None))[1] == "weighted"


def seeds_of(settings, name):
    return min(settings["seeds"], settings.get("limits", {}).get(name, {}).get("seeds",
                                                                            settings["seeds"]))


class QualityError(Exception):
    """A fault reported as one line on standard error."""


def make_graph(name, directory):
    """Writes network.txt and community.txt for the named graph; returns its realised figures."""
    arguments, kind, x = GRAPHS[name]
    directory.mkdir(parents=True, exist_ok=True)
    if arguments is None:
        shutil.copyfile(KARATE / "karate.txt", directory / "network.txt")
        shutil.copyfile(KARATE / "community.txt", directory / "community.txt")
        printed = ""
    else:
        done = subprocess.run([*GENERATOR, *arguments, "--seed", "1", "--out", str(directory)],
                              capture_output=True, text=True,
                              env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
        if done.returncode != 0:
            raise QualityError(f"{name}: the benchmark generator failed: {done.stderr.strip()}")
        printed = done.stdout
    import igraph as ig

    graph, truth = read_graph(directory)
    crossing = sum(1 for e in graph.es if truth[e.source] != truth[e.target])
    mixing = crossing / graph.ecount() if graph.ecount() else 0.0
    figures = {"name": name, "kind": kind, "nodes": graph.vcount(), "edges": graph.ecount(),
               "mixing": mixing, "zout": x,
               "communities": len(set(truth))}
    if "weight" in graph.es.attributes():
        total = sum(graph.es["weight"])
        figures["weight_mixing"] = sum(e["weight"] for e in graph.es
                                       if truth[e.source] != truth[e.target]) / total
    match = re.search(r"mixing\s+(\S+)\s+(\S+)", printed)
    if match:
        figures["requested_mixing"] = float(match.group(1))
    del ig
    return figures


def read_graph(directory):
    import igraph as ig

    edges = {}
    n = 0
    for line in (directory / "network.txt").read_text().splitlines():
        if not line.strip():
            continue
        fields = line.split("\t")
        u, v = int(fields[0]), int(fields[1])
        n = max(n, u, v)
        if u != v:
            edges[min(u, v) - 1, max(u, v) - 1] = float(fields[2]) if len(fields) > 2 else None
    truth = [0] * n
    for line in (directory / "community.txt").read_text().splitlines():
        if line.strip():
            node, label = line.split("\t")[:2]
            truth[int(node) - 1] = label.strip()
    graph = ig.Graph(n=n, edges=sorted(edges))
    if any(weight is not None for weight in edges.values()):
        graph.es["weight"] = [edges[pair] for pair in sorted(edges)]
    return graph, truth


def peers(directory, seeds):
    """Mean NMI and Q of igraph's Leiden (modularity) and Louvain over `seeds` seeds."""
    import igraph as ig

    graph, truth = read_graph(directory)
    numbers = {}
    truth_ids = [numbers.setdefault(label, len(numbers)) for label in truth]
    weights = "weight" if "weight" in graph.es.attributes() else None
    found = {"leiden": [], "louvain": []}
    for seed in range(1, seeds + 1):
        random.seed(seed)
        leiden = graph.community_leiden(objective_function="modularity", n_iterations=-1,
                                        weights=weights)
        random.seed(seed)
        louvain = graph.community_multilevel(weights=weights)
        for key, clustering in (("leiden", leiden), ("louvain", louvain)):
            nmi = ig.compare_communities(truth_ids, clustering.membership, method="nmi")
            found[key].append({"nmi": nmi, "Q": graph.modularity(clustering.membership,
                                                                 weights=weights)})
    return {key: {"nmi": statistics.fmean(r["nmi"] for r in rows),
                  "Q": statistics.fmean(r["Q"] for r in rows), "runs": len(rows)}
            for key, rows in found.items()}


def run_once(binary, graph_dir, run_dir, pair, search, seed, settings, selection=2):
    """One commpare run; returns the figures read from its JSON results file."""
    run_dir.mkdir(parents=True, exist_ok=True)
    for name in ("network.txt", "community.txt"):
        target = run_dir / name
        if not target.exists():
            shutil.copyfile(graph_dir / name, target)
    (run_dir / "reference.txt").write_text(settings["reference_text"])
    weights = ["--weights"] if is_weighted(graph_dir.name) else []
    command = [str(binary), "--quiet", *weights, "--search", search, "1", str(settings["archive"]),
               str(settings["population"]), str(settings["generations"]), "0.8", "0.2",
               "network.txt", "reference.txt", "0", str(selection), "1", str(pair[0]),
               str(pair[1])]
    environment = dict(os.environ, COMMPARE_SEED=str(seed))
    started = time.monotonic()
    done = subprocess.run(command, cwd=run_dir, env=environment, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    wall = time.monotonic() - started
    if done.returncode != 0:
        raise QualityError(f"{' '.join(command)} in {run_dir}: exit {done.returncode}: "
                           f"{done.stderr.strip().splitlines()[-1] if done.stderr.strip() else ''}")
    summary = json.loads((run_dir / f"network.txt_{pair[0]}_{pair[1]}_result.json").read_text())
    return figures_of(summary, wall)


def figures_of(summary, wall):
    archive = summary["archive"]
    qs = [m["Q"] if m["Q"] is not None else -math.inf for m in archive]
    first_best = max(range(len(qs)), key=lambda i: (qs[i], -i)) if qs else None
    nmis = [m.get("NMI") for m in archive]
    valid = [v for v in nmis if v is not None]
    reported = summary.get("reported") or {}
    distinct = {(tuple(m["raw"]), m["Q"], m["communities"]) for m in archive}
    generations = max(summary["generationsRun"], 1)
    return {
        "sel1": nmis[first_best] if first_best is not None else None,
        "sel1_index": first_best,
        "sel1_Q": qs[first_best] if first_best is not None else None,
        "sel2": reported.get("NMI"),
        "best": max(valid) if valid else None,
        "best_Q": max(qs) if qs else None,
        "distinct": len(distinct),
        "members": len(archive),
        "ms_per_generation": summary["elapsedMs"] / generations,
        "wall_seconds": wall,
    }


def mean(values):
    values = [v for v in values if v is not None and not math.isnan(v)]
    return statistics.fmean(values) if values else None


def summarise(rows):
    keys = ["sel1", "sel2", "best", "best_Q", "sel1_Q", "distinct", "ms_per_generation",
            "wall_seconds"]
    return {key: mean(row[key] for row in rows) for key in keys} | {"runs": len(rows)}


def measure(args, settings):
    binary = pathlib.Path(args.binary).resolve()
    if not os.access(binary, os.X_OK):
        raise QualityError(f"{binary}: no commpare binary there (build it first)")
    work = pathlib.Path(args.work).resolve()
    graphs = {}
    for name in settings["graphs"]:
        if name not in GRAPHS:
            raise QualityError(f"unknown graph {name!r}; known: {', '.join(GRAPHS)}")
        directory = work / "graphs" / name
        graphs[name] = make_graph(name, directory)
        if settings["peer_seeds"] > 0:
            graphs[name]["peers"] = peers(directory, settings["peer_seeds"])
        print(f"{name}: {graphs[name]['nodes']} nodes, {graphs[name]['edges']} edges, "
              f"mixing {graphs[name]['mixing']:.3f}", file=sys.stderr)

    jobs = [(name, tuple(pair), search, seed) for name in settings["graphs"]
            for pair in pairs_of(settings, name) for search in settings["searches"]
            for seed in range(1, seeds_of(settings, name) + 1)]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {
            pool.submit(run_once, binary, work / "graphs" / name,
                        work / "runs" / name / f"{pair[0]}_{pair[1]}" / search / f"seed{seed}",
                        pair, search, seed, settings): (name, pair, search, seed)
            for name, pair, search, seed in jobs}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()
    table = []
    for name in settings["graphs"]:
        for pair in pairs_of(settings, name):
            for search in settings["searches"]:
                rows = [results[(name, tuple(pair), search, seed)]
                        for seed in range(1, seeds_of(settings, name) + 1)]
                table.append({"graph": name, "pair": list(pair), "search": search,
                              "mean": summarise(rows), "seeds": rows})
    return graphs, table


def fmt(value, digits=3):
    if value is None:
        return "–"
    if isinstance(value, float):
        return f"{value:.{digits}f}"
    return str(value)


def limits_text(settings):
    parts = [f"; {name}: pairs {', '.join(f'({a}, {b})' for a, b in limit['pairs'])}, "
             f"seeds 1..{limit['seeds']}" for name, limit in settings.get("limits", {}).items()
             if name in settings["graphs"]]
    return "".join(parts)


def graph_label(figures):
    if figures["kind"] == "gn":
        return f"four groups, z_out {figures['zout']}"
    if figures["kind"] == "karate":
        return "karate club"
    if figures["kind"] == "weighted":
        return f"weighted {figures['nodes']:,}, weight μ {figures['weight_mixing']:.2f}"
    if figures["kind"] in SPARSE_KINDS:
        return f"{SPARSE_KINDS[figures['kind']]} {figures['nodes']:,}, μ {figures['mixing']:.2f}"
    return f"LFR {figures['nodes']:,}, μ {figures['mixing']:.2f}"


def target_lines(graphs, table):
    """The issue's targets, each judged on the measured means."""
    def row(name, pair, search):
        return next((r["mean"] for r in table if r["graph"] == name
                     and tuple(r["pair"]) == tuple(pair) and r["search"] == search), None)

    def leiden(name):
        return graphs[name].get("peers", {}).get("leiden", {}).get("nmi")

    lines = ["| target | graph | pair | measured | verdict |", "|---|---|---|---|---|"]

    def add(target, name, pair, measured, met):
        label = graph_label(graphs[name]) if name else "all"
        pair_text = f"({pair[0]}, {pair[1]})" if pair else "all"
        lines.append(f"| {target} | {label} | {pair_text} | {measured} | "
                     f"{'met' if met else 'missed'} |")

    easy = [n for n, f in graphs.items()
            if (f["kind"] == "gn" and f["zout"] <= 6)
            or (f["kind"] == "lfr1k" and f.get("requested_mixing", 1) <= 0.3)]
    for name in easy:
        for pair in ((16, 17), (8, 1)):
            guided = row(name, pair, "guided")
            peer = leiden(name)
            if guided is None or peer is None or guided["best"] is None:
                continue
            add("best ≥ Leiden", name, pair, f"{guided['best']:.3f} vs {peer:.3f}",
                guided["best"] >= peer)
            add("sel. 1 within 0.05 of Leiden", name, pair,
                f"{guided['sel1']:.3f} vs {peer:.3f}", guided["sel1"] >= peer - 0.05)
    for name in (n for n, f in graphs.items() if f["kind"] == "lfr10k"):
        for pair in ((16, 17), (8, 1)):
            guided = row(name, pair, "guided")
            if guided is not None and guided["best"] is not None:
                add("best ≥ 0.9", name, pair, f"{guided['best']:.3f}", guided["best"] >= 0.9)
    for name in (n for n, f in graphs.items() if f["kind"] == "weighted"):
        guided = row(name, (16, 17), "guided")
        peer = leiden(name)
        if guided is not None and guided["best"] is not None and peer is not None:
            add("weighted: best ≥ weighted Leiden − 0.02", name, (16, 17),
                f"{guided['best']:.3f} vs {peer:.3f}", guided["best"] >= peer - 0.02)
    hard = [n for n, f in graphs.items()
            if (f["kind"] == "gn" and f["zout"] >= 8)
            or (f["kind"] == "lfr1k" and f.get("requested_mixing", 0) >= 0.5)]
    for name in hard:
        peer = leiden(name)
        above = [(tuple(r["pair"]), r["mean"]["best"]) for r in table
                 if r["graph"] == name and r["search"] == "guided" and peer is not None
                 and r["mean"]["best"] is not None and r["mean"]["best"] > peer]
        text = ", ".join(f"({a}, {b}) {v:.3f}" for (a, b), v in above) or "none"
        add(f"some pair above Leiden ({fmt(peer)})", name, None, text, bool(above))
    below = [(r["graph"], tuple(r["pair"]), r["mean"]["best"], d["best"]) for r in table
             if r["search"] == "guided"
             for d in [row(r["graph"], r["pair"], "design")]
             if d is not None and d["best"] is not None and r["mean"]["best"] is not None
             and r["mean"]["best"] < d["best"]]
    add("no pair's best below the design's", None, None,
        "; ".join(f"{graph_label(graphs[g])} ({a}, {b}): {x:.3f} < {y:.3f}"
                  for g, (a, b), x, y in below) or "none below", not below)
    ratios = [(r["graph"], tuple(r["pair"]), r["mean"]["ms_per_generation"] / d["ms_per_generation"])
              for r in table if r["search"] == "guided"
              for d in [row(r["graph"], r["pair"], "design")]
              if d is not None and d["ms_per_generation"] and r["mean"]["ms_per_generation"]]
    if ratios:
        worst = max(ratios, key=lambda x: x[2])
        over = [x for x in ratios if x[2] > 1.5]
        add("time per generation ≤ 1.5 × design", None, None,
            f"median ratio {statistics.median(x[2] for x in ratios):.2f}, worst "
            f"{worst[2]:.2f} ({graph_label(graphs[worst[0]])}, {worst[1]}); "
            f"{len(over)} of {len(ratios)} above 1.5", not over)
    return lines


def write_markdown(path, graphs, table, settings, command):
    lines = [f"# Search quality: design and guided searches next to igraph", "",
             f"Written by `{command}`.", "",
             f"Settings: archive {settings['archive']}, population {settings['population']}, "
             f"{settings['generations']} generations, crossover 0.8, mutation 0.2, "
             f"seeds 1..{settings['seeds']} (means over seeds{limits_text(settings)}); igraph over "
             f"{settings['peer_seeds']} seeds. Selection 2 uses a fixed reference front "
             "(0, 1), (0.25, 0.6), (0.5, 0.35), (1, 0). μ is the realised mixing (share of "
             "edges between ground-truth communities).", "",
             "## Graphs and peers", "",
             "| graph | nodes | edges | μ | Leiden NMI | Louvain NMI | Leiden Q |",
             "|---|---|---|---|---|---|---|"]
    for name, figures in graphs.items():
        peer = figures.get("peers", {})
        lines.append(f"| {graph_label(figures)} | {figures['nodes']} | {figures['edges']} | "
                     f"{figures['mixing']:.3f} | {fmt(peer.get('leiden', {}).get('nmi'))} | "
                     f"{fmt(peer.get('louvain', {}).get('nmi'))} | "
                     f"{fmt(peer.get('leiden', {}).get('Q'))} |")
    lines += ["", "## Targets", "", *target_lines(graphs, table), "", "## Searches", "",
              "NMI of the best archive member, of the member selection 1 reports (highest Q) "
              "and of the member selection 2 reports; highest Q in the archive; distinct "
              "members; milliseconds per generation.", "",
              "| graph | pair | search | best NMI | sel. 1 NMI | sel. 2 NMI | highest Q | "
              "distinct | ms/gen |",
              "|---|---|---|---|---|---|---|---|---|"]
    for row in table:
        m = row["mean"]
        lines.append(f"| {graph_label(graphs[row['graph']])} | ({row['pair'][0]}, "
                     f"{row['pair'][1]}) | {row['search']} | {fmt(m['best'])} | "
                     f"{fmt(m['sel1'])} | {fmt(m['sel2'])} | {fmt(m['best_Q'])} | "
                     f"{fmt(m['distinct'], 1)} | {fmt(m['ms_per_generation'], 1)} |")
    path.write_text("\n".join(lines) + "\n")


def write_figure(path, graphs, table, settings):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    panels = [("gn", "z_out (four-group benchmark, 128 nodes)", lambda f: f["zout"]),
              ("lfr1k", "realised μ (LFR, 1,000 nodes)", lambda f: f["mixing"])]
    weighted = [n for n, f in graphs.items() if f["kind"] == "weighted"]
    if weighted and not any(f["kind"] in ("gn", "lfr1k") for f in graphs.values()):
        panels = []
    columns = len(panels) + (1 if weighted else 0)
    figure, axes = plt.subplots(1, columns, figsize=(6 * columns + (3 if not panels else 0), 4.8),
                                sharey=True, squeeze=False)
    axes = list(axes[0])
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    if weighted:
        weighted_bars(axes[-1], weighted, graphs, table, settings, colours)
    for axis, (kind, label, xof) in zip(axes, panels):
        names = sorted((n for n, f in graphs.items() if f["kind"] == kind),
                       key=lambda n: xof(graphs[n]))
        axis.set_xlabel(label)
        axis.set_ylim(-0.02, 1.02)
        axis.grid(alpha=0.3)
        if not names:
            axis.text(0.5, 0.5, "not measured", ha="center", transform=axis.transAxes)
            continue
        xs = [xof(graphs[n]) for n in names]
        for p, pair in enumerate(settings["pairs"]):
            for search, style in (("design", ":"), ("guided", "-")):
                if search not in settings["searches"]:
                    continue
                ys = [next((r["mean"]["best"] for r in table if r["graph"] == n
                            and tuple(r["pair"]) == tuple(pair) and r["search"] == search), None)
                      for n in names]
                axis.plot(xs, [math.nan if y is None else y for y in ys], style, marker="o",
                          markersize=3, color=colours[p % len(colours)],
                          label=f"{search} ({pair[0]}, {pair[1]})")
        for peer, style in (("leiden", "k-"), ("louvain", "k--")):
            ys = [graphs[n].get("peers", {}).get(peer, {}).get("nmi") for n in names]
            if any(y is not None for y in ys):
                axis.plot(xs, [math.nan if y is None else y for y in ys], style, linewidth=2,
                          label=f"igraph {peer}")
    axes[0].set_ylabel("NMI of the best archive member")
    if panels:
        axes[-1].legend(fontsize=7, ncol=2, loc="lower left")
        figure.suptitle("Best-member NMI: design (dotted or pale) and guided (solid) searches, "
                        "igraph (black)")
    else:
        axes[-1].legend(fontsize=8, loc="center left", bbox_to_anchor=(1.01, 0.5))
        figure.suptitle("Best-member NMI on weighted graphs (igraph given the weights)")
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)


def weighted_bars(axis, names, graphs, table, settings, colours):
    """Best-member NMI on the weighted graphs: a bar per pair and search
    (design pale, guided solid), igraph's weighted Leiden (solid) and Louvain
    (dashed) as black lines across each graph's bars."""
    measured = {(tuple(r["pair"]), r["search"]) for r in table if r["graph"] in names}
    bars = [(pair, search) for pair in settings["pairs"] for search in ("design", "guided")
            if (tuple(pair), search) in measured]
    width = 0.8 / max(len(bars), 1)
    for g, name in enumerate(names):
        for b, (pair, search) in enumerate(bars):
            value = next((r["mean"]["best"] for r in table if r["graph"] == name
                          and tuple(r["pair"]) == tuple(pair) and r["search"] == search), None)
            if value is None:
                continue
            colour = colours[settings["pairs"].index(pair) % len(colours)]
            axis.bar(g - 0.4 + (b + 0.5) * width, value, width,
                     color=colour, alpha=0.35 if search == "design" else 1.0,
                     label=f"{search} ({pair[0]}, {pair[1]})" if g == 0 else None)
        for peer, style in (("leiden", "-"), ("louvain", "--")):
            nmi = graphs[name].get("peers", {}).get(peer, {}).get("nmi")
            if nmi is not None:
                axis.plot([g - 0.42, g + 0.42], [nmi, nmi], "k" + style, linewidth=2,
                          label=f"igraph {peer}, weighted" if g == 0 else None)
    axis.set_xticks(range(len(names)), [graph_label(graphs[n]) for n in names], fontsize=8)
    axis.set_xlabel("weighted graphs (groups held only by the weights)")
    axis.set_ylim(-0.02, 1.02)
    axis.grid(alpha=0.3, axis="y")


def parse_pair(text):
    try:
        first, second = (int(part) for part in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"a pair is two objective numbers like 16,17, not {text!r}")
    return first, second


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="quality.py",
        description="Measure commpare's design and guided searches on benchmark graphs next to "
        "igraph's Leiden and Louvain; write a markdown table, a figure and a JSON file.")
    parser.add_argument("--binary", default=str(ROOT / "build" / "src" / "commpare"),
                        help="the commpare binary (default: %(default)s)")
    parser.add_argument("--out", default=str(ROOT / "docs"), help="directory for the table, "
                        "figure and JSON (default: %(default)s)")
    parser.add_argument("--name", default="quality", help="base name of the files written")
    parser.add_argument("--work", required=True, help="directory for graphs and runs")
    parser.add_argument("--preset", choices=sorted(PRESETS), default="tiny")
    parser.add_argument("--graphs", nargs="+", help=f"graphs to use, of: {', '.join(GRAPHS)}")
    parser.add_argument("--pairs", nargs="+", type=parse_pair, help="objective pairs, like 16,17")
    parser.add_argument("--searches", nargs="+", choices=SEARCHES)
    parser.add_argument("--seeds", type=int, help="seeds 1..N per configuration")
    parser.add_argument("--population", type=int)
    parser.add_argument("--generations", type=int)
    parser.add_argument("--archive", type=int)
    parser.add_argument("--peer-seeds", type=int, help="igraph runs per graph (0: none)")
    parser.add_argument("--reference", help="reference file for selection 2 (default: a fixed "
                        "four-point front)")
    parser.add_argument("--jobs", type=int, default=1, help="runs at once (default: 1)")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_arguments(sys.argv[1:] if argv is None else argv)
    settings = dict(PRESETS[args.preset])
    settings["searches"] = list(SEARCHES)
    for key in ("graphs", "pairs", "searches", "seeds", "population", "generations", "archive",
                "peer_seeds"):
        value = getattr(args, key)
        if value is not None:
            settings[key] = value
    settings["reference_text"] = (pathlib.Path(args.reference).read_text() if args.reference
                                  else GENERIC_REFERENCE)
    try:
        graphs, table = measure(args, settings)
    except QualityError as error:
        print(f"quality.py: {error}", file=sys.stderr)
        return 1
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    command = "bench/quality.py " + " ".join(a for a in (argv if argv is not None
                                                           else sys.argv[1:]))
    stored = {k: v for k, v in settings.items() if k != "reference_text"}
    (out / f"{args.name}.json").write_text(json.dumps(
        {"settings": stored, "graphs": graphs, "results": table}, indent=1) + "\n")
    write_markdown(out / f"{args.name}.md", graphs, table, settings, command)
    write_figure(out / f"{args.name}.png", graphs, table, settings)
    print(f"wrote {out / (args.name + '.md')}, {out / (args.name + '.png')}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
