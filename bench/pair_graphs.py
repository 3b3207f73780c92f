"""The graphs the objective-pair harness (bench/pairs_front.py) measures: the real networks
bundled in examples/, LFR graphs from the package's generator, and three generated graphs
whose shapes the real ones lack (a two-camp network with a fringe of weakly attached nodes, a
network of many components with isolated nodes, and a sparse citation-like network).

Every maker returns (igraph graph on nodes 0..n-1, known membership or None) and draws from
its own seeded generator, so a graph is the same on every machine.
"""

import os
import random
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir))
EXAMPLES = os.path.join(ROOT, "examples")


def _igraph(nodes, edges):
    import igraph

    graph = igraph.Graph(n=nodes, edges=sorted({(min(u, v), max(u, v)) for u, v in edges
                                                if u != v}))
    return graph


def example(name):
    """examples/NAME/NAME.txt (the command line's format, nodes from 1) with its
    community.txt when there is one."""
    folder = os.path.join(EXAMPLES, name)
    edges = []
    nodes = 0
    with open(os.path.join(folder, f"{name}.txt")) as file:
        for line in file:
            fields = line.split()
            if len(fields) >= 2:
                u, v = int(fields[0]) - 1, int(fields[1]) - 1
                edges.append((u, v))
                nodes = max(nodes, u + 1, v + 1)
    truth = None
    path = os.path.join(folder, "community.txt")
    if os.path.exists(path):
        labels = {}
        with open(path) as file:
            for line in file:
                fields = line.split()
                if len(fields) >= 2:
                    labels[int(fields[0]) - 1] = fields[1]
        if len(labels) == nodes:
            names = {}
            truth = [names.setdefault(labels[v], len(names)) for v in range(nodes)]
    return _igraph(nodes, edges), truth


def two_camps(seed=7, camp=600, fringe=48):
    """A network of two camps, like the political blogs: heavy-tailed degrees, dense inside
    each camp, few links across, and a fringe of weakly attached nodes: single nodes hanging
    on one link and small groups of 2 to 5 nodes held to the rest by one link."""
    rng = random.Random(seed)
    edges = []
    weight = [rng.paretovariate(1.4) for _ in range(2 * camp)]
    side = [v // camp for v in range(2 * camp)]

    def pick(members):
        total = sum(weight[v] for v in members)
        x = rng.random() * total
        for v in members:
            x -= weight[v]
            if x <= 0:
                return v
        return members[-1]

    camps = [list(range(camp)), list(range(camp, 2 * camp))]
    for v in range(2 * camp):
        for _ in range(max(1, min(40, int(weight[v] * 2)))):
            other = camps[side[v]] if rng.random() < 0.92 else camps[1 - side[v]]
            edges.append((v, pick(other)))
    nodes = 2 * camp
    truth = list(side)
    # the fringe: single leaves, then small groups with one link out
    while nodes < 2 * camp + fringe:
        size = rng.choice((1, 1, 2, 3, 4, 5))
        group = list(range(nodes, nodes + size))
        for i in range(1, size):
            for j in range(i):
                if rng.random() < 0.8 or j == i - 1:
                    edges.append((group[i], group[j]))
        anchor_side = rng.randrange(2)
        edges.append((group[0], pick(camps[anchor_side])))
        truth.extend([anchor_side] * size)
        nodes += size
    return _igraph(nodes, edges), truth


def many_components(seed=11):
    """About 1,500 nodes in many components: one main component of planted groups, 60
    small components of 2 to 40 nodes, and 25 isolated nodes."""
    rng = random.Random(seed)
    edges = []
    truth = []
    nodes = 0
    label = 0
    # the main component: 12 groups of 40 to 120 nodes
    groups = []
    for _ in range(12):
        size = rng.randint(40, 120)
        groups.append(list(range(nodes, nodes + size)))
        truth.extend([label] * size)
        label += 1
        nodes += size
    main = [v for g in groups for v in g]
    for g in groups:
        for v in g:
            for _ in range(rng.choice((1, 2, 2, 3, 4))):
                edges.append((v, rng.choice(g) if rng.random() < 0.8 else rng.choice(main)))
        for a, b in zip(g, g[1:]):  # a path keeps each group connected
            if rng.random() < 0.3:
                edges.append((a, b))
    for a, b in zip(groups, groups[1:]):
        edges.append((rng.choice(a), rng.choice(b)))
    # small components
    for _ in range(60):
        size = rng.randint(2, 40)
        members = list(range(nodes, nodes + size))
        for i in range(1, size):
            edges.append((members[i], members[rng.randrange(i)]))
            if rng.random() < 0.5:
                edges.append((members[i], members[rng.randrange(i + 1)]))
        truth.extend([label] * size)
        label += 1
        nodes += size
    for _ in range(25):
        truth.append(label)
        label += 1
        nodes += 1
    return _igraph(nodes, edges), truth


def citations(seed=5, nodes=2500, fields=18):
    """A sparse citation-like network: each paper cites 1 to 6 earlier ones, mostly of its
    own field and by preferential attachment, and one paper in 40 cites nothing (a small
    component or an isolated node, as citation data has)."""
    rng = random.Random(seed)
    field = []
    by_field = [[] for _ in range(fields)]
    edges = []
    citations_of = []
    for v in range(nodes):
        f = rng.randrange(fields)
        field.append(f)
        citations_of.append(1)
        if by_field[f] and rng.random() >= 0.025:
            for _ in range(rng.choice((1, 1, 2, 2, 3, 4, 6))):
                pool = by_field[f] if rng.random() < 0.85 or v < 50 else range(v)
                pool = list(pool)
                total = sum(citations_of[w] for w in pool)
                x = rng.random() * total
                for w in pool:
                    x -= citations_of[w]
                    if x <= 0:
                        break
                edges.append((v, w))
                citations_of[w] += 1
        by_field[f].append(v)
    return _igraph(nodes, edges), field


def lfr(name, work):
    """An LFR graph of the sparse-front benchmark's generator (its largest component)."""
    sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
    import sparse_front

    return sparse_front.read_graph(sparse_front.generate(name, work))


def les_miserables():
    import networkx as nx

    graph = nx.les_miserables_graph()
    index = {v: i for i, v in enumerate(sorted(graph))}
    return _igraph(len(index), [(index[u], index[v]) for u, v in graph.edges()]), None


def southern_women():
    import networkx as nx

    graph = nx.davis_southern_women_graph()
    index = {v: i for i, v in enumerate(sorted(graph))}
    return _igraph(len(index), [(index[u], index[v]) for u, v in graph.edges()]), None


# name: (maker, arguments, whether it is kept aside for the final measurement)
GRAPHS = {
    "karate": (example, ("karate",), False),
    "dolphins": (example, ("dolphins",), False),
    "polbooks": (example, ("polbooks",), False),
    "football": (example, ("football",), False),
    "two-camps": (two_camps, (), False),
    "components": (many_components, (), False),
    "citations": (citations, (), False),
    "lfr1k": ("lfr", ("lfr1k-mu0.3",), False),
    "lfr10k": ("lfr", ("lfr10k-mu0.3",), False),
    "lesmis": (les_miserables, (), True),
    "southern-women": (southern_women, (), True),
    "dcsbm3k": ("lfr", ("dcsbm3k-mu0.3",), True),
}


def make(name, work):
    maker, arguments, _ = GRAPHS[name]
    if maker == "lfr":
        return lfr(arguments[0], work)
    return maker(*arguments)
