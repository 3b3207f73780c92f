#!/usr/bin/python3
"""The scale table: commpare's guided search (population 20 and 100) and the
default search beside igraph's Leiden, Louvain and label propagation, on a
100,000-node LFR graph (mu 0.3) and a 1,000,000-node planted graph with groups
of unequal sizes (40 to 250 nodes, mixing 0.3).

For every method: wall time, processor time (user + system), peak resident
memory and the NMI against the planted communities. commpare's figures are
those of the whole process (reading included) and its NMI is that of the
archive member with the highest modularity; igraph's times are those of the
community call alone (the graph is built first), its peak that of the whole
process.

    bench/bench_scale.py --commpare build/src/commpare --graphs build/bench-graphs \\
        [--out docs] [--sizes 100000 1000000] [--only guided20,leiden,...]

Writes the table into scale.md (between its markers, dated, with the machine and
the command; the page's other text stays), scale.json and scale.png (NMI against wall time)
into --out, and prints the table. Graphs are generated into --graphs once
(the 1,000,000-node one takes several minutes).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import doc_section  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir)
PYTHON = "/usr/bin/python3"

# name, label, population, generations at 100,000 nodes, at 1,000,000 nodes
COMMPARE_METHODS = [
    ("guided20", "commpare guided, population 20", "guided", 20, 10, 5),
    ("guided100", "commpare guided, population 100", "guided", 100, 10, 5),
    ("design", "commpare default search, population 100 (20 at 10^6)", "design", 100, 10, 5),
]
IGRAPH_METHODS = [
    ("leiden", "igraph Leiden (modularity)"),
    ("louvain", "igraph Louvain"),
    ("labelprop", "igraph label propagation"),
]


def graph_files(graphs, nodes):
    """The network and its membership (one group per line, node order)."""
    if nodes >= 1_000_000:
        folder = os.path.join(graphs, f"planted{nodes}-unequal")
        network = os.path.join(folder, "network.txt")
        membership = os.path.join(folder, "membership.txt")
        if not os.path.exists(network):
            os.makedirs(folder, exist_ok=True)
            print(f"generating a planted graph of {nodes} nodes in {folder} ...", file=sys.stderr)
            subprocess.run([PYTHON, os.path.join(ROOT, "bench", "planted_network.py"), network,
                            membership, "--nodes", str(nodes), "--sizes", "40", "250",
                            "--degree", "20", "--mixing", "0.3", "--seed", "7"], check=True)
        truth = os.path.join(folder, "community.txt")
        if not os.path.exists(truth):
            with open(membership) as f, open(truth, "w") as out:
                out.writelines(f"{v + 1}\t{int(line) + 1}\n" for v, line in enumerate(f))
        return network, truth
    folder = os.path.join(graphs, f"lfr{nodes}")
    network = os.path.join(folder, "network.txt")
    if not os.path.exists(network):
        print(f"generating an LFR graph of {nodes} nodes in {folder} ...", file=sys.stderr)
        subprocess.run([PYTHON, "-m", "commpare", "benchmark", "lfr",
                        "--n", str(nodes), "--tau1", "3", "--tau2", "1.5", "--mu", "0.3",
                        "--min-degree", "10", "--max-degree", "100", "--min-community", "50",
                        "--max-community", "1000", "--attempt-seconds", "0", "--seed", "1",
                        "--out", folder], check=True,
                       env=dict(os.environ, PYTHONPATH=os.path.join(ROOT, "python")))
    return network, os.path.join(folder, "community.txt")


def timed(command, env=None):
    """Runs command under /usr/bin/time: (wall s, processor s, peak MiB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as measure:
        subprocess.run(["/usr/bin/time", "-f", "%e %M %U %S", "-o", measure.name] + command,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        wall, peak_kib, user, system = map(float, measure.read().split())
    return wall, user + system, peak_kib / 1024


def run_commpare(binary, network, truth, search, population, generations, work):
    local = os.path.join(work, os.path.basename(os.path.dirname(network)) + ".txt")
    if not os.path.exists(local):
        os.symlink(os.path.abspath(network), local)
    reference = os.path.join(work, "reference.txt")
    with open(reference, "w") as out:
        out.write("header\n")
    env = dict(os.environ, COMMPARE_SEED="1")
    wall, cpu, peak = timed([binary, "--quiet", "--search", search, "--truth", truth, "1", "100",
                             str(population), str(generations), "0.8", "0.2", local, reference,
                             "0", "1", "1", "16", "17"], env)
    with open(local + "_16_17_result.json") as f:
        result = json.load(f)
    best = max(result["archive"], key=lambda member: member["Q"])
    return {"wall": wall, "cpu": cpu, "peak": peak, "nmi": best["NMI"],
            "communities": best["communities"], "loopSeconds": result["elapsedMs"] / 1000}


# The start of every igraph script: the benchmark graph as an igraph Graph
# and its planted communities, read from the network file and community.txt.
IGRAPH_GRAPH = r"""
import json, sys, time
import igraph


def read_truth(truth):
    membership = {}
    with open(truth) as f:
        for line in f:
            v, c = line.split()[:2]
            membership[int(v) - 1] = int(c)
    return [membership[v] for v in range(len(membership))]


def read_graph(network, n):
    edges = []
    with open(network) as f:
        for line in f:
            a, b = line.split("\t")[:2]
            a, b = int(a) - 1, int(b) - 1
            if a < b:
                edges.append((a, b))
    return igraph.Graph(n=n, edges=edges)
"""

IGRAPH_RUNNER = IGRAPH_GRAPH + r"""
network, truth, method = sys.argv[1:4]
truth_list = read_truth(truth)
g = read_graph(network, len(truth_list))
wall, cpu = time.perf_counter(), time.process_time()
if method == "leiden":
    found = g.community_leiden(objective_function="modularity", n_iterations=-1)
elif method == "louvain":
    found = g.community_multilevel()
else:
    found = g.community_label_propagation()
wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
nmi = igraph.compare_communities(truth_list, found.membership, method="nmi")
print(json.dumps({"wall": wall, "cpu": cpu, "nmi": nmi, "communities": len(found)}))
"""


def run_igraph(network, truth, method):
    with tempfile.NamedTemporaryFile("w", suffix=".py") as script, \
            tempfile.NamedTemporaryFile("r", suffix=".json") as output:
        script.write(IGRAPH_RUNNER)
        script.flush()
        with tempfile.NamedTemporaryFile("r", suffix=".time") as measure:
            with open(output.name, "w") as out:
                subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measure.name, PYTHON,
                                script.name, network, truth, method], check=True, stdout=out)
            peak = float(measure.read().split()[-1]) / 1024
        figures = json.loads(open(output.name).read())
    figures["peak"] = peak
    return figures


def table(rows):
    lines = ["| graph | method | generations | wall s | processor s | peak MiB | NMI | communities |",
             "|---|---|---|---|---|---|---|---|"]
    for row in rows:
        lines.append(f"| {row['graph']} | {row['label']} | {row.get('generations', '')} | "
                     f"{row['wall']:.1f} | {row['cpu']:.1f} | {row['peak']:.0f} | "
                     f"{row['nmi']:.4f} | {row['communities']} |")
    return "\n".join(lines)


def plot(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import matplotlib.ticker
    graphs = sorted({row["graph"] for row in rows})
    figure, axes = plt.subplots(1, len(graphs), figsize=(6 * len(graphs), 4.5), squeeze=False)
    for axis, graph in zip(axes[0], graphs):
        for row in rows:
            if row["graph"] != graph:
                continue
            ours = row["method"].startswith(("guided", "design"))
            axis.scatter(row["wall"], row["nmi"], marker="o" if ours else "s", s=50)
            # commpare's names above their points, igraph's below, so that
            # methods with about the same time and NMI stay readable.
            name = row["label"].replace("commpare ", "").replace(" (modularity)", "")
            axis.annotate(name, (row["wall"], row["nmi"]),
                          fontsize=7, xytext=(4, 4 if ours else -10), textcoords="offset points")
        axis.set_xscale("log")
        axis.xaxis.set_major_locator(matplotlib.ticker.LogLocator(subs=(1, 2, 5)))
        axis.xaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
        axis.xaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
        axis.margins(x=0.15, y=0.08)
        axis.set_xlabel("wall time, s (log)")
        axis.set_ylabel("NMI against the planted communities")
        axis.set_title(graph)
        axis.grid(True, alpha=0.3)
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--commpare", default=os.path.join(ROOT, "build", "src", "commpare"))
    parser.add_argument("--graphs", default=os.path.join(ROOT, "build", "bench-graphs"))
    parser.add_argument("--out", default=None, help="folder for scale.md, scale.json, scale.png")
    parser.add_argument("--sizes", type=int, nargs="+", default=[100_000, 1_000_000])
    parser.add_argument("--only", default="", help="comma-separated method names")
    parser.add_argument("--replot", default=None, metavar="SCALE_JSON",
                        help="draw scale.png into --out from an earlier scale.json; run nothing")
    args = parser.parse_args()
    if args.replot:
        with open(args.replot) as f:
            rows = json.load(f)
        plot(rows, os.path.join(args.out or ".", "scale.png"))
        return 0
    only = set(filter(None, args.only.split(",")))
    binary = os.path.abspath(args.commpare)

    rows = []
    with tempfile.TemporaryDirectory() as work:
        for nodes in args.sizes:
            network, truth = graph_files(args.graphs, nodes)
            graph = (f"LFR, {nodes:,} nodes, mu 0.3" if nodes < 1_000_000 else
                     f"planted, {nodes:,} nodes, groups of 40 to 250, mixing 0.3")
            for name, label, search, population, small, large in COMMPARE_METHODS:
                if only and name not in only:
                    continue
                if name == "design" and nodes >= 1_000_000:
                    population = 20
                generations = small if nodes < 1_000_000 else large
                figures = run_commpare(binary, network, truth, search, population, generations,
                                       work)
                rows.append(dict(figures, graph=graph, method=name, label=label,
                                 generations=generations))
                print(table(rows[-1:]).splitlines()[-1], flush=True)
            for name, label in IGRAPH_METHODS:
                if only and name not in only:
                    continue
                figures = run_igraph(network, truth, name)
                rows.append(dict(figures, graph=graph, method=name, label=label))
                print(table(rows[-1:]).splitlines()[-1], flush=True)
    print(table(rows))
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        doc_section.write(os.path.join(args.out, "scale.md"), "scale table", table(rows))
        with open(os.path.join(args.out, "scale.json"), "w") as out:
            json.dump(rows, out, indent=1)
        plot(rows, os.path.join(args.out, "scale.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
