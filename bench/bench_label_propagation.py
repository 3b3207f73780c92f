#!/usr/bin/python3
"""One label propagation run: commpare's (as the guided search starts its
structured members) beside igraph's community_label_propagation, on the
graphs of the scale table (a 100,000-node LFR graph and a 1,000,000-node
planted graph).

    bench/bench_label_propagation.py --timer build/bench/label_propagation_timer \\
        --graphs build/bench-graphs [--sizes 100000 1000000] [--runs 5] [--out DIR]

For each graph: the median wall time of --runs runs of commpare's plain
majority propagation (resolution 0) and of its propagation at resolution 1,
each from singletons with seeds 1, 2, ..., and of igraph's propagation (the
call alone; the graph is built first), with the NMI of the first run against
the planted communities. Writes the table into scale.md (between its markers, dated, with the machine and
the command) and label_propagation.json into --out when given, and prints the table.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import doc_section  # noqa: E402
from bench_scale import IGRAPH_GRAPH, PYTHON, ROOT, graph_files  # noqa: E402

IGRAPH_RUNNER = IGRAPH_GRAPH + r"""
network, truth, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
truth_list = read_truth(truth)
g = read_graph(network, len(truth_list))
times, first = [], None
for run in range(runs):
    igraph.set_random_number_generator(None)
    wall = time.perf_counter()
    found = g.community_label_propagation()
    times.append(time.perf_counter() - wall)
    if first is None:
        first = found
nmi = igraph.compare_communities(truth_list, first.membership, method="nmi")
print(json.dumps({"ms": [t * 1000 for t in times], "nmi": nmi, "communities": len(first)}))
"""

NMI_RUNNER = IGRAPH_GRAPH + r"""
labels_file, truth = sys.argv[1:3]
labels = [int(line) for line in open(labels_file)]
print(igraph.compare_communities(read_truth(truth), labels, method="nmi"))
"""


def commpare_runs(timer, network, truth, resolution, runs, work):
    labels = os.path.join(work, "labels.txt")
    output = subprocess.run([timer, network, str(runs), str(resolution), labels], check=True,
                            capture_output=True, text=True).stdout.split("\n")
    ms, communities = [], None
    for line in filter(None, output):
        fields = line.split()
        ms.append(float(fields[3]))
        communities = int(fields[5]) if communities is None else communities
    nmi = float(subprocess.run([PYTHON, "-c", NMI_RUNNER, labels, truth], check=True,
                               capture_output=True, text=True).stdout)
    return {"ms": ms, "nmi": nmi, "communities": communities}


def igraph_runs(network, truth, runs):
    output = subprocess.run([PYTHON, "-c", IGRAPH_RUNNER, network, truth, str(runs)], check=True,
                            capture_output=True, text=True).stdout
    return json.loads(output)


def table(rows):
    lines = ["| graph | method | median ms per run | fastest ms | NMI (first run) | communities |",
             "|---|---|---|---|---|---|"]
    for row in rows:
        lines.append(f"| {row['graph']} | {row['label']} | {statistics.median(row['ms']):.0f} | "
                     f"{min(row['ms']):.0f} | {row['nmi']:.4f} | {row['communities']} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--timer",
                        default=os.path.join(ROOT, "build", "bench", "label_propagation_timer"))
    parser.add_argument("--graphs", default=os.path.join(ROOT, "build", "bench-graphs"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[100_000, 1_000_000])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--out", default=None)
    args = parser.parse_args()

    rows = []
    with tempfile.TemporaryDirectory() as work:
        for nodes in args.sizes:
            network, truth = graph_files(args.graphs, nodes)
            graph = f"LFR, {nodes:,} nodes" if nodes < 1_000_000 else f"planted, {nodes:,} nodes"
            for label, resolution in (("commpare, plain majority", 0.0),
                                      ("commpare, resolution 1", 1.0)):
                figures = commpare_runs(os.path.abspath(args.timer), network, truth, resolution,
                                        args.runs, work)
                rows.append(dict(figures, graph=graph, label=label))
                print(table(rows[-1:]).split("\n")[-1], flush=True)
            figures = igraph_runs(network, truth, args.runs)
            rows.append(dict(figures, graph=graph, label="igraph community_label_propagation"))
            print(table(rows[-1:]).split("\n")[-1], flush=True)
    print(table(rows))
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        doc_section.write(os.path.join(args.out, "scale.md"), "label propagation table",
                          table(rows))
        with open(os.path.join(args.out, "label_propagation.json"), "w") as out:
            json.dump(rows, out, indent=1)


if __name__ == "__main__":
    main()
