#!/usr/bin/env -S /usr/bin/python3
"""What weights cost a run: processor time per generation of the design and
the guided search on a 100,000-node planted graph (groups of 100, degree 20,
mixing 0.2), unweighted and with three kinds of weights in a third column:

  whole      whole numbers 1 .. 5, the same in both directions of a link
  real       reals 0.5 .. 5 with three decimals, the same both ways
  one-way    reals 0.5 .. 5 drawn for each direction on its own

Archive and population 100, ids 16 and 17, one thread. A generation's cost is
the difference between runs of --long and --short generations, divided by
their difference, so that reading the file and the initial population cancel
out; the figure is the median over --seeds seeds (each weighting steers the
search its own way, so single runs differ by their trajectory as much as by
their weights). Prints a Markdown table with each figure's ratio to the
unweighted run of the same search. The graphs are written once into --graphs.
"""
import argparse
import os
import random
import resource
import statistics
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir)
KINDS = ("unweighted", "whole", "real", "one-way")


def weight_of(kind, a, b):
    if kind == "one-way":
        rng = random.Random(a * 1_000_003 + b)
        return f"{rng.uniform(0.5, 5.0):.3f}"
    low, high = min(a, b), max(a, b)
    rng = random.Random(low * 1_000_003 + high)
    if kind == "whole":
        return str(rng.randint(1, 5))
    return f"{rng.uniform(0.5, 5.0):.3f}"


def make_graphs(folder, nodes):
    os.makedirs(folder, exist_ok=True)
    plain = os.path.join(folder, "unweighted.txt")
    if not os.path.exists(plain):
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "planted_network.py"),
                        plain, os.path.join(folder, "membership.txt"), "--nodes", str(nodes),
                        "--group", "100", "--degree", "20", "--mixing", "0.2", "--seed", "1"],
                       check=True, stdout=subprocess.DEVNULL)
    for kind in KINDS[1:]:
        path = os.path.join(folder, f"{kind}.txt")
        if os.path.exists(path):
            continue
        with open(plain) as source, open(path + ".part", "w") as out:
            for line in source:
                fields = line.split()
                if len(fields) < 2 or not fields[0].isdigit():
                    out.write(line)
                    continue
                a, b = int(fields[0]), int(fields[1])
                out.write(f"{a}\t{b}\t{weight_of(kind, a, b)}\n")
        os.replace(path + ".part", path)
    reference = os.path.join(folder, "reference.txt")
    with open(reference, "w") as out:
        out.write("header\n")
    return reference


def processor_seconds(binary, search, network, reference, weighted, generations, seed, workdir):
    command = [binary, "--quiet", "--threads", "1", "--search", search]
    if weighted:
        command.append("--weights")
    command += ["1", "100", "100", str(generations), "0.8", "0.2", network, reference,
                "1", "2", "1", "16", "17"]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, cwd=workdir, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=dict(os.environ, COMMPARE_SEED=str(seed)))
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--commpare", default=os.path.join(ROOT, "build", "src", "commpare"))
    parser.add_argument("--graphs", default=os.path.join(ROOT, "build", "bench-graphs", "weights"))
    parser.add_argument("--nodes", type=int, default=100_000)
    parser.add_argument("--short", type=int, default=5)
    parser.add_argument("--long", type=int, default=25)
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--searches", default="design,guided")
    args = parser.parse_args()
    if not 0 <= args.short < args.long:
        parser.error("--short must be below --long")
    if args.seeds < 1:
        parser.error("--seeds must be at least 1")

    binary = os.path.realpath(args.commpare)
    reference = make_graphs(args.graphs, args.nodes)
    workdir = os.path.join(args.graphs, "runs")
    os.makedirs(workdir, exist_ok=True)
    print(f"processor ms per generation, {args.nodes} nodes, archive and population 100, "
          f"ids 16 17, one thread, median of {args.seeds} seeds "
          f"(runs of {args.long} minus {args.short} generations)\n")
    print("| search | " + " | ".join(KINDS) + " |")
    print("|---|" + "---|" * len(KINDS))
    for search in args.searches.split(","):
        cells = []
        base = None
        for kind in KINDS:
            network = os.path.join(args.graphs, f"{kind}.txt")
            weighted = kind != "unweighted"
            costs = []
            for seed in range(1, args.seeds + 1):
                long_run = processor_seconds(binary, search, network, reference, weighted,
                                             args.long, seed, workdir)
                short_run = processor_seconds(binary, search, network, reference, weighted,
                                              args.short, seed, workdir)
                costs.append(1000 * (long_run - short_run) / (args.long - args.short))
            cost = statistics.median(costs)
            if base is None:
                base = cost
                cells.append(f"{cost:.0f} ms")
            else:
                cells.append(f"{cost:.0f} ms ({cost / base:.2f} ×)")
        print(f"| {search} | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
