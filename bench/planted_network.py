#!/usr/bin/env -S /usr/bin/python3
"""Writes a planted-partition network in commpare's format, fast enough for
100,000 nodes: groups of --group consecutive nodes (or, with --sizes MIN MAX,
of sizes drawn evenly from MIN .. MAX), about --degree links per node of which
a share --mixing leaves the group. Deterministic from --seed. Also writes the
planted membership (0-based group per node, one per line)."""
import argparse
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "python"))
from commpare.formats import network_text  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("network")
    parser.add_argument("membership")
    parser.add_argument("--nodes", type=int, default=100_000)
    parser.add_argument("--group", type=int, default=100)
    parser.add_argument("--degree", type=float, default=20.0)
    parser.add_argument("--mixing", type=float, default=0.2)
    parser.add_argument("--sizes", type=int, nargs=2, metavar=("MIN", "MAX"),
                        help="groups of unequal sizes drawn evenly from MIN .. MAX")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    n, size = args.nodes, args.group
    # The first node of each node's group and the group's size.
    if args.sizes:
        low, high = args.sizes
        if not 1 <= low <= high:
            parser.error("--sizes needs 1 <= MIN <= MAX")
        group_start, group_size, group_of = [0] * n, [0] * n, [0] * n
        start = group = 0
        while start < n:
            length = min(rng.randint(low, high), n - start)
            for v in range(start, start + length):
                group_start[v], group_size[v], group_of[v] = start, length, group
            start += length
            group += 1
    else:
        group_start = [v - v % size for v in range(n)]
        group_size = [min(size, n - s) for s in group_start]
        group_of = [v // size for v in range(n)]
    adjacency = [set() for _ in range(n)]
    target_edges = int(n * args.degree / 2)
    edges = 0
    while edges < target_edges:
        u = rng.randrange(n)
        if rng.random() < args.mixing:
            v = rng.randrange(n)
        else:
            v = group_start[u] + rng.randrange(group_size[u])
        if u == v or v in adjacency[u]:
            continue
        adjacency[u].add(v)
        adjacency[v].add(u)
        edges += 1
    for v in range(n):
        if not adjacency[v]:  # the format cannot express an isolated node
            w = (v + 1) % n
            adjacency[v].add(w)
            adjacency[w].add(v)
    with open(args.network, "w") as out:
        out.write(network_text(dict(enumerate(adjacency)), shift=1))
    with open(args.membership, "w") as out:
        out.writelines(f"{group}\n" for group in group_of)
    print(f"{n} nodes, {sum(map(len, adjacency)) // 2} edges", file=sys.stderr)


if __name__ == "__main__":
    main()
