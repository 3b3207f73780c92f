#!/usr/bin/python3
"""Times igraph's Graph.modularity(membership) against commpare's objective 8
(1 - Q, decoding included) on the same planted-partition graph and partition.

The graph: groups of 100 consecutive nodes, each node drawing 8 partners in
its group and 2 outside it (average degree about 20), simple and undirected,
from a fixed seed. The partition: the planted groups, all singletons, or
random groups of about sqrt(n) nodes.

    bench/bench_vs_igraph.py [--nodes N] [--partition planted|singletons|groups]
                               [--repeat R] [--rounds S]
                               [--timer build/bench/objectives_timer]

Each side is timed in processor time (not wall time, which other work on the
machine disturbs more) over R single evaluations; the median is taken, and of
S such rounds, alternating between the two, the smallest median counts. The
last line is "ratio commpare/igraph: X", the ratio of the two.

The timer is built by `cmake --build <build> --target objectives_timer`.
"""
import argparse
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

import igraph

GROUP_SIZE = 100
INSIDE_DRAWS = 8
OUTSIDE_DRAWS = 2


def planted_graph(n, seed):
    rng = random.Random(seed)
    edges = set()
    for v in range(n):
        first = v // GROUP_SIZE * GROUP_SIZE
        size = min(GROUP_SIZE, n - first)
        for _ in range(INSIDE_DRAWS if size > 1 else 0):
            w = first + rng.randrange(size)
            if w != v:
                edges.add((min(v, w), max(v, w)))
        for _ in range(OUTSIDE_DRAWS):
            w = rng.randrange(n)
            if w // GROUP_SIZE != v // GROUP_SIZE:
                edges.add((min(v, w), max(v, w)))
    return sorted(edges)


def membership_of(kind, n, seed):
    if kind == "planted":
        return [v // GROUP_SIZE for v in range(n)]
    if kind == "singletons":
        return list(range(n))
    rng = random.Random(seed + 1)
    groups = max(1, round(math.sqrt(n)))
    return [rng.randrange(groups) for _ in range(n)]


def time_igraph(graph, membership, repeat):
    graph.modularity(membership)  # warm-up
    times = []
    q = None
    for _ in range(repeat):
        start = time.process_time()
        q = graph.modularity(membership)
        times.append(time.process_time() - start)
    return statistics.median(times), q


def write_inputs(folder, edges, membership):
    edge_file = os.path.join(folder, "edges.txt")
    membership_file = os.path.join(folder, "membership.txt")
    with open(edge_file, "w") as out:
        out.writelines(f"{a} {b}\n" for a, b in edges)
    with open(membership_file, "w") as out:
        out.writelines(f"{g}\n" for g in membership)
    return edge_file, membership_file


def time_commpare(timer, edge_file, membership_file, repeat):
    result = subprocess.run([timer, edge_file, membership_file, "8", str(repeat)],
                            check=True, capture_output=True, text=True)
    fields = dict(line.split(" ", 1) for line in result.stdout.splitlines())
    return float(fields["seconds"]), float(fields["modularity"])


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nodes", type=int, default=100000)
    parser.add_argument("--partition", choices=["planted", "singletons", "groups"],
                        default="planted")
    parser.add_argument("--repeat", type=int, default=21)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument("--timer", default=os.path.join(root, "build", "bench", "objectives_timer"))
    args = parser.parse_args()

    edges = planted_graph(args.nodes, args.seed)
    membership = membership_of(args.partition, args.nodes, args.seed)
    graph = igraph.Graph(n=args.nodes, edges=edges)

    igraph_seconds = ours_seconds = math.inf
    with tempfile.TemporaryDirectory() as folder:
        edge_file, membership_file = write_inputs(folder, edges, membership)
        for _ in range(args.rounds):
            seconds, igraph_q = time_igraph(graph, membership, args.repeat)
            igraph_seconds = min(igraph_seconds, seconds)
            seconds, ours_q = time_commpare(args.timer, edge_file, membership_file, args.repeat)
            ours_seconds = min(ours_seconds, seconds)
    if abs(igraph_q - ours_q) > 1e-9:
        sys.exit(f"modularity differs: igraph {igraph_q!r}, commpare {ours_q!r}")

    print(f"nodes {args.nodes}, edges {len(edges)}, partition {args.partition}, Q {ours_q:.12f}")
    print(f"igraph Graph.modularity: {igraph_seconds * 1e3:.3f} ms")
    print(f"commpare objective 8:    {ours_seconds * 1e3:.3f} ms")
    print(f"ratio commpare/igraph: {ours_seconds / igraph_seconds:.3f}")


if __name__ == "__main__":
    main()
