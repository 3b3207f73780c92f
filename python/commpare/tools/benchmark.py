"""Benchmark networks with known communities, as commpare input files.

Writes a network file (default name network.txt) and community.txt into the
output directory. Both are fixed by the kind, its parameters and --seed:
running the same command again writes the same bytes.

  gn   the 128-node benchmark of four groups of 32 consecutive nodes (nodes
       1-32, 33-64, 65-96, 97-128), expected degree 16, of which --zout are
       expected to lead to other groups: every pair inside a group is linked
       with probability (16 - zout) / 31, every pair across groups with
       probability zout / 96. Its groups are the four-quarter layout of
       commpare's measure type 4.
  lfr  networkx's LFR benchmark graph, its parameters exposed. Self-loops it
       creates are dropped (and counted).
  lfr-cm
       a sparse LFR-like graph drawn by configuration models (numpy, one to two
       seconds at 50,000 nodes, where networkx's generator leaves isolated nodes
       on every seed): power-law degrees of exponent --tau1 and average
       --average-degree, power-law community sizes of exponent --tau2, each node
       keeping about 1 - --mu of its links inside its community. See
       commpare/tools/sparse_graphs.py for the model and what it drops.
  dcsbm
       a degree-corrected stochastic block model with the same parameters:
       heavy-tailed degree propensities, power-law community sizes, a share
       --mu of the expected links between communities.
  weighted
       --groups groups of --size consecutive nodes whose communities exist only
       in the weights: every pair of nodes is linked with probability
       --density (1: a complete graph, the same inside and between groups),
       with weight --inside inside a group and --between across groups, each
       multiplied by 1 + --noise * u for u uniform in [-1, 1]. The network
       file carries the weight as a third column, read with commpare --weights.

A seed whose graph cannot be used is replaced by the next seed (up to
--tries seeds in all), and the tool says so on standard error: an LFR
attempt that networkx gives up on (ExceededMaxIterations), that runs past
--attempt-seconds, or a graph with a node left without edges, which the
network format cannot hold. The seed finally used is printed with the
requested and realised figures (mixing = fraction of edge endpoints whose
edge leaves their community).
"""

import argparse
import math
import os
import signal
import sys

from ..atomic import write_files
from .cli import positive_int, run_tool
from ..formats import network_text, two_columns
from .sparse_graphs import degree_corrected_block_model, lfr_configuration
from ..wording import counted

GN_GROUPS = 4
GN_GROUP_SIZE = 32
GN_DEGREE = 16


class BenchmarkError(Exception):
    """A fault that no other seed can mend, reported as one line."""


class SeedFailed(Exception):
    """This seed gives no usable graph; the next one may."""


def gn_graph(zout, seed):
    import networkx as nx

    n = GN_GROUPS * GN_GROUP_SIZE
    p_in = (GN_DEGREE - zout) / (GN_GROUP_SIZE - 1)
    p_out = zout / (n - GN_GROUP_SIZE)
    graph = nx.random_partition_graph([GN_GROUP_SIZE] * GN_GROUPS, p_in, p_out, seed=seed)
    membership = [node // GN_GROUP_SIZE + 1 for node in range(n)]
    return graph, membership


class AttemptTimer:
    """Raises SeedFailed in the attempt when it runs longer than `seconds` (0: no limit)."""

    def __init__(self, seconds):
        self.seconds = seconds

    def _expired(self, signum, frame):
        raise SeedFailed(f"no graph within {self.seconds:g} s")

    def __enter__(self):
        if self.seconds > 0:
            self.previous = signal.signal(signal.SIGALRM, self._expired)
            signal.setitimer(signal.ITIMER_REAL, self.seconds)
        return self

    def __exit__(self, *exc):
        if self.seconds > 0:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, self.previous)
        return False


def guard_community_sizes():
    """Make networkx's LFR fail instead of looping when no community size can be drawn.

    networkx draws community sizes by rejecting values above the largest
    allowed size (by default the largest drawn degree); when that is below
    the smallest allowed size it never stops. The guard turns this case into
    ExceededMaxIterations, so the next seed is tried.
    """
    import networkx as nx
    from networkx.generators import community

    draw = getattr(community, "_zipf_rv_below", None)
    if draw is None or getattr(draw, "guarded", False):
        return

    def guarded(gamma, xmin, threshold, seed):
        if xmin > threshold:
            raise nx.ExceededMaxIterations(
                f"smallest community size {xmin} above the largest, {threshold}"
            )
        return draw(gamma, xmin, threshold, seed)

    guarded.guarded = True
    community._zipf_rv_below = guarded


def lfr_graph(args, seed):
    import networkx as nx

    guard_community_sizes()
    try:
        graph = nx.LFR_benchmark_graph(
            args.n, args.tau1, args.tau2, args.mu,
            average_degree=args.average_degree, min_degree=args.min_degree,
            max_degree=args.max_degree, min_community=args.min_community,
            max_community=args.max_community, max_iters=args.max_iters, seed=seed,
        )
    except nx.ExceededMaxIterations as error:
        if "average_degree" in str(error):
            # The minimum degree is searched without any randomness: no seed helps.
            raise BenchmarkError(
                f"networkx finds no minimum degree giving average degree "
                f"{args.average_degree:g} with tau1 {args.tau1:g}; give --min-degree instead"
            )
        raise SeedFailed(f"networkx: {error}")
    except nx.NetworkXError as error:
        raise BenchmarkError(f"networkx refuses the parameters: {error}")
    loops = list(nx.selfloop_edges(graph))
    graph.remove_edges_from(loops)
    graph.graph["dropped_self_loops"] = len(loops)
    # Communities numbered 1, 2, ... in order of their first node.
    numbers = {}
    membership = []
    for node in range(args.n):
        key = min(graph.nodes[node]["community"])
        membership.append(numbers.setdefault(key, len(numbers) + 1))
    return graph, membership


SPARSE_MODELS = {"lfr-cm": lfr_configuration, "dcsbm": degree_corrected_block_model}


def sparse_graph(args, seed):
    try:
        return SPARSE_MODELS[args.kind](
            args.n, args.tau1, args.tau2, args.mu, args.average_degree, args.max_degree,
            args.min_community, args.max_community, seed)
    except ValueError as error:
        raise BenchmarkError(str(error))


def weighted_graph(args, seed):
    import random

    import networkx as nx

    draw = random.Random(seed)
    n = args.groups * args.size
    graph = nx.Graph()
    graph.add_nodes_from(range(n))
    for u in range(n):
        for v in range(u + 1, n):
            if args.density < 1 and draw.random() >= args.density:
                continue
            base = args.inside if u // args.size == v // args.size else args.between
            weight = base * (1 + args.noise * draw.uniform(-1, 1)) if args.noise else base
            graph.add_edge(u, v, weight=weight)
    membership = [node // args.size + 1 for node in range(n)]
    return graph, membership


def check_no_isolated(graph):
    isolated = sorted(node + 1 for node in graph.nodes if graph.degree(node) == 0)
    if isolated:
        shown = ", ".join(str(node) for node in isolated[:5])
        more = ", ..." if len(isolated) > 5 else ""
        raise SeedFailed(f"{counted(len(isolated), 'isolated node')} ({shown}{more})")


def build(args):
    """The graph and membership of the first usable seed from args.seed on, and that seed."""
    for attempt in range(args.tries):
        seed = args.seed + attempt
        try:
            if args.kind == "gn":
                graph, membership = gn_graph(args.zout, seed)
            elif args.kind == "weighted":
                graph, membership = weighted_graph(args, seed)
            elif args.kind in SPARSE_MODELS:
                graph, membership = sparse_graph(args, seed)
            else:
                with AttemptTimer(args.attempt_seconds):
                    graph, membership = lfr_graph(args, seed)
            check_no_isolated(graph)
            if graph.graph.get("dropped_self_loops"):
                print(f"dropped {counted(graph.graph['dropped_self_loops'], 'self-loop')}",
                      file=sys.stderr)
            return graph, membership, seed
        except SeedFailed as failure:
            if attempt + 1 < args.tries:
                print(f"seed {seed}: {failure}; trying seed {seed + 1}", file=sys.stderr)
            else:
                print(f"seed {seed}: {failure}", file=sys.stderr)
    raise BenchmarkError(
        f"no usable graph from seeds {args.seed} to {args.seed + args.tries - 1}; "
        "try other parameters, another --seed or more --tries"
    )


def community_text(membership):
    return two_columns(enumerate(membership, start=1))


def realised(graph, membership):
    edges = graph.number_of_edges()
    crossing = sum(1 for u, v in graph.edges if membership[u] != membership[v])
    degrees = [d for _, d in graph.degree]
    sizes = {}
    for label in membership:
        sizes[label] = sizes.get(label, 0) + 1
    total = sum(w for _, _, w in graph.edges(data="weight", default=1))
    crossing_weight = sum(w for u, v, w in graph.edges(data="weight", default=1)
                          if membership[u] != membership[v])
    return {
        "edges": edges,
        "mixing": crossing / edges,
        "weight_mixing": crossing_weight / total,
        "average_degree": 2 * edges / len(degrees),
        "min_degree": min(degrees),
        "max_degree": max(degrees),
        "zout": 2 * crossing / len(degrees),
        "communities": len(sizes),
        "min_size": min(sizes.values()),
        "max_size": max(sizes.values()),
    }


def report_sparse(args, figures, notes, row, out):
    row("average degree", f"{args.average_degree:g}", f"{figures['average_degree']:.3f}")
    row("degree range", f"..{args.max_degree}",
        f"{figures['min_degree']}..{figures['max_degree']}")
    row("community sizes", f"{args.min_community}..{args.max_community}",
        f"{figures['min_size']}..{figures['max_size']}")
    row("communities", "", f"{figures['communities']}")
    for name, count in notes.items():
        print(f"  {name.replace('_', ' ')}: {count}", file=out)


def report(args, seed, figures, out, graph_notes=None):
    def row(name, requested, got):
        print(f"  {name:<16}{requested:>12}  {got:>12}", file=out)

    print(f"{args.kind} benchmark, seed {seed}: {counted(figures['edges'], 'edge')}", file=out)
    row("", "requested", "realised")
    if args.kind == "gn":
        row("nodes", "128", "128")
        row("average degree", f"{GN_DEGREE}", f"{figures['average_degree']:.3f}")
        row("zout", f"{args.zout:g}", f"{figures['zout']:.3f}")
        row("mixing", f"{args.zout / GN_DEGREE:.3f}", f"{figures['mixing']:.3f}")
        row("degree range", "", f"{figures['min_degree']}..{figures['max_degree']}")
        return
    if args.kind == "weighted":
        row("nodes", f"{args.groups * args.size}", f"{args.groups * args.size}")
        row("density", f"{args.density:g}",
            f"{figures['edges'] / math.comb(args.groups * args.size, 2):.3f}")
        row("mixing", "", f"{figures['mixing']:.3f}")
        row("weight mixing", "", f"{figures['weight_mixing']:.3f}")
        return
    row("nodes", f"{args.n}", f"{args.n}")
    row("mixing", f"{args.mu:.3f}", f"{figures['mixing']:.3f}")
    if args.kind in SPARSE_MODELS:
        report_sparse(args, figures, graph_notes or {}, row, out)
        return
    if args.average_degree is not None:
        row("average degree", f"{args.average_degree:g}", f"{figures['average_degree']:.3f}")
    else:
        row("average degree", "", f"{figures['average_degree']:.3f}")
    row("min degree", "" if args.min_degree is None else f"{args.min_degree}",
        f"{figures['min_degree']}")
    row("max degree", "" if args.max_degree is None else f"{args.max_degree}",
        f"{figures['max_degree']}")
    requested_sizes = f"{args.min_community or ''}..{args.max_community or ''}"
    row("community sizes", "" if requested_sizes == ".." else requested_sizes,
        f"{figures['min_size']}..{figures['max_size']}")
    row("communities", "", f"{figures['communities']}")
    if figures["mixing"] > args.mu + 0.05:
        print(f"warning: the realised mixing {figures['mixing']:.3f} is well above the requested "
              f"mu {args.mu:g}", file=sys.stderr)


def parse_arguments(argv, prog="python3 -m commpare benchmark"):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Write benchmark networks with known communities (a network file and "
        "community.txt) for commpare, deterministic from --seed.",
    )
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("--out", required=True, metavar="DIR",
                        help="directory for the network file and community.txt "
                        "(created when missing)")
    common.add_argument("--name", default="network.txt", metavar="FILE",
                        help="name of the network file inside DIR (default: %(default)s)")
    common.add_argument("--seed", type=int, default=1,
                        help="seed of the first attempt (default: %(default)s)")
    common.add_argument("--tries", type=positive_int, default=20,
                        help="seeds to try, from --seed upwards, before giving up "
                        "(default: %(default)s)")
    kinds = parser.add_subparsers(dest="kind", required=True, metavar="KIND")

    gn = kinds.add_parser(
        "gn", parents=[common],
        help="128 nodes in four groups of 32, expected degree 16",
        description="The 128-node four-group benchmark: groups of 32 consecutive nodes, "
        "expected degree 16, ZOUT of it expected to lead to other groups.",
    )
    gn.add_argument("--zout", type=float, required=True,
                    help="expected number of a node's links to other groups, 0 to 16")

    lfr = kinds.add_parser(
        "lfr", parents=[common],
        help="LFR benchmark graph (networkx)",
        description="An LFR benchmark graph from networkx.LFR_benchmark_graph. Give exactly one "
        "of --average-degree and --min-degree.",
    )
    lfr.add_argument("--n", type=positive_int, required=True, help="number of nodes")
    lfr.add_argument("--tau1", type=float, required=True,
                     help="power-law exponent of the degrees (> 1)")
    lfr.add_argument("--tau2", type=float, required=True,
                     help="power-law exponent of the community sizes (> 1)")
    lfr.add_argument("--mu", type=float, required=True,
                     help="requested fraction of each node's links leaving its community")
    lfr.add_argument("--average-degree", type=float, help="average degree")
    lfr.add_argument("--min-degree", type=positive_int, help="minimum degree")
    lfr.add_argument("--max-degree", type=positive_int, help="maximum degree (default: n)")
    lfr.add_argument("--min-community", type=positive_int,
                     help="smallest community size (default: the smallest degree drawn)")
    lfr.add_argument("--max-community", type=positive_int,
                     help="largest community size (default: the largest degree drawn)")
    lfr.add_argument("--max-iters", type=positive_int, default=500,
                     help="networkx's iteration bound (default: %(default)s)")
    lfr.add_argument("--attempt-seconds", type=float, default=60.0,
                     help="give up on a seed after this many seconds, 0 for no limit "
                     "(default: %(default)s); an attempt cut short makes the result depend "
                     "on the machine's speed")
    sparse = argparse.ArgumentParser(add_help=False)
    sparse.add_argument("--n", type=positive_int, required=True, help="number of nodes")
    sparse.add_argument("--tau1", type=float, required=True,
                        help="power-law exponent of the degrees, at least 1 (sparse real "
                        "networks: 2 to 2.5)")
    sparse.add_argument("--tau2", type=float, required=True,
                        help="power-law exponent of the community sizes, at least 1")
    sparse.add_argument("--mu", type=float, required=True,
                        help="share of the links that leave their community, 0 to 1")
    sparse.add_argument("--average-degree", type=float, required=True, help="average degree")
    sparse.add_argument("--max-degree", type=positive_int,
                        help="largest degree (default: the square root of n, rounded down)")
    sparse.add_argument("--min-community", type=positive_int, default=10,
                        help="smallest community size, at least 2 (default: %(default)s)")
    sparse.add_argument("--max-community", type=positive_int,
                        help="largest community size (default: n / 20, and no less than "
                        "the largest degree)")
    for kind, text in [
        ("lfr-cm", "sparse LFR-like graph wired by configuration models (fast at 50,000 nodes)"),
        ("dcsbm", "degree-corrected stochastic block model, heavy-tailed degrees"),
    ]:
        kinds.add_parser(kind, parents=[common, sparse], help=text, description=text + ".")

    weighted = kinds.add_parser(
        "weighted", parents=[common],
        help="groups that exist only in the weights of a dense or complete graph",
        description="GROUPS groups of SIZE consecutive nodes; every pair linked with "
        "probability DENSITY, weighted INSIDE within a group and BETWEEN across groups, "
        "each weight jittered by a factor 1 + NOISE * u, u uniform in [-1, 1]. The weight is "
        "the network file's third column (commpare --weights).",
    )
    weighted.add_argument("--groups", type=positive_int, default=3, help="number of groups "
                          "(default: %(default)s)")
    weighted.add_argument("--size", type=positive_int, default=20, help="nodes per group "
                          "(default: %(default)s)")
    weighted.add_argument("--density", type=float, default=1.0, help="probability that a pair "
                          "is linked, above 0 and at most 1 (default: %(default)s)")
    weighted.add_argument("--inside", type=float, default=10.0, help="weight inside a group "
                          "(default: %(default)s)")
    weighted.add_argument("--between", type=float, default=1.0, help="weight across groups "
                          "(default: %(default)s)")
    weighted.add_argument("--noise", type=float, default=0.0, help="relative jitter of each "
                          "weight, 0 to below 1 (default: %(default)s)")
    args = parser.parse_args(argv)
    if args.kind == "weighted":
        if not 0 < args.density <= 1:
            parser.error(f"--density must lie above 0 and at most 1, not {args.density:g}")
        for name in ("inside", "between"):
            value = getattr(args, name)
            if not math.isfinite(value) or value <= 0:
                parser.error(f"--{name} must be a finite number above 0, not {value:g}")
        if not 0 <= args.noise < 1:
            parser.error(f"--noise must lie in 0 .. below 1, not {args.noise:g}")
        if args.groups * args.size < 2:
            parser.error("a weighted benchmark needs at least two nodes")
    if args.kind in SPARSE_MODELS:
        check_sparse(parser, args)
    if args.kind == "gn" and not 0 <= args.zout <= GN_DEGREE:
        parser.error(f"--zout must lie in 0 .. {GN_DEGREE}, not {args.zout:g}")
    if args.kind == "lfr":
        if (args.average_degree is None) == (args.min_degree is None):
            parser.error("give exactly one of --average-degree and --min-degree")
        if not 0 <= args.mu <= 1 or math.isnan(args.mu):
            parser.error(f"--mu must lie in 0 .. 1, not {args.mu:g}")
        if (args.min_community and args.max_community
                and args.min_community > args.max_community):
            parser.error("--min-community is above --max-community")
    if os.path.basename(args.name) != args.name or args.name in ("", ".", "..", "community.txt"):
        parser.error(f"--name '{args.name}' must be a plain file name other than community.txt")
    return args


def check_sparse(parser, args):
    """Defaults that depend on n, and the ranges the sparse models need."""
    if args.max_degree is None:
        args.max_degree = max(2, math.isqrt(args.n))
    if args.max_community is None:
        args.max_community = max(args.n // 20, args.max_degree + 1, args.min_community)
    for name in ("tau1", "tau2"):
        value = getattr(args, name)
        if not value >= 1 or math.isinf(value):
            parser.error(f"--{name} must be a finite number of at least 1, not {value:g}")
    if not 0 <= args.mu <= 1:
        parser.error(f"--mu must lie in 0 .. 1, not {args.mu:g}")
    if not 1 <= args.average_degree < args.max_degree:
        parser.error(f"--average-degree must lie from 1 to below --max-degree "
                     f"({args.max_degree}), not {args.average_degree:g}")
    if args.min_community < 2:
        parser.error("--min-community must be at least 2: a node needs a partner inside")
    if args.min_community > args.max_community:
        parser.error(f"--min-community {args.min_community} is above --max-community "
                     f"{args.max_community}")
    if args.n < args.min_community:
        parser.error(f"--n {args.n} is below --min-community {args.min_community}")


def main(argv=None, prog="python3 -m commpare benchmark"):
    return run_tool(prog, produce, parse_arguments(argv, prog), faults=(BenchmarkError,))


def produce(args):
    graph, membership, seed = build(args)
    weights = None
    if args.kind == "weighted":
        weights = {}
        for u, v, w in graph.edges(data="weight"):
            weights[u, v] = weights[v, u] = w
    write_files(args.out, [(args.name, network_text(graph.adj, shift=1, weights=weights)),
                           ("community.txt", community_text(membership))])
    report(args, seed, realised(graph, membership), sys.stdout, graph.graph)

