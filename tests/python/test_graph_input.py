"""Graphs into the compiled network: the adjacency built from edge arrays against a plain
reference, every input kind giving the same network, directed graphs refused, and nodes
without links kept through runs, memberships and every objective."""

import math
import pathlib
import random
import re
import sys
import warnings

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import commpare  # noqa: E402

try:
    commpare.objectives()
except ImportError as error:  # the compiled module is not built
    pytest.skip(str(error), allow_module_level=True)

from commpare import api  # noqa: E402

np = pytest.importorskip("numpy")
nx = pytest.importorskip("networkx")

IDS = [row.id for row in commpare.objectives()]


def reference_adjacency(n, edges, weights=None):
    """The plain reading of an edge list: ordered pairs seen before are repeats, self-loops
    are dropped, every other edge counts both ways; a neighbour's weight is that of the
    edge's first listing in either direction."""
    seen, rows, first_weight = set(), [dict() for _ in range(n)], {}
    loops = repeats = 0
    for i, (u, v) in enumerate(edges):
        if u == v:
            loops += 1
            continue
        if (u, v) in seen:
            repeats += 1
            continue
        seen.add((u, v))
        key = (min(u, v), max(u, v))
        first_weight.setdefault(key, None if weights is None else weights[i])
        rows[u][v] = rows[v][u] = first_weight[key]
    offsets, neighbours, entry_weights = [0], [], []
    for row in rows:
        for w in sorted(row):
            neighbours.append(w)
            entry_weights.append(row[w])
        offsets.append(len(neighbours))
    return offsets, neighbours, (entry_weights if weights is not None else None), loops, repeats


def random_edges(draw, n, m):
    """Edges with self-loops, repeats, both-way listings and (for m small) isolated nodes."""
    edges = []
    for _ in range(m):
        roll = draw.random()
        if edges and roll < 0.15:
            edges.append(draw.choice(edges))  # a repeat
        elif edges and roll < 0.3:
            u, v = draw.choice(edges)
            edges.append((v, u))  # the other direction: not a repeat
        elif roll < 0.35:
            u = draw.randrange(n)
            edges.append((u, u))
        else:
            edges.append((draw.randrange(n), draw.randrange(n)))
    return edges


@pytest.mark.parametrize("seed", range(40))
def test_the_compiled_adjacency_matches_a_plain_reading(seed):
    draw = random.Random(seed)
    n = draw.randint(1, 30)
    edges = random_edges(draw, n, draw.randint(0, 3 * n))
    weights = [draw.choice([0.5, 1.0, 2.0, 3.25]) for _ in edges] if seed % 2 else None
    sources = np.array([u for u, _ in edges], dtype=np.int32)
    targets = np.array([v for _, v in edges], dtype=np.int32)
    built = api._core.network_from_edges(
        n, sources, targets, None if weights is None else np.array(weights))
    offsets, neighbours, entry_weights, loops, repeats = reference_adjacency(n, edges, weights)
    assert built.offsets.tolist() == offsets
    assert built.neighbours.tolist() == neighbours
    assert (built.self_loops, built.repeats) == (loops, repeats)
    if weights is None:
        assert built.weights is None
    else:
        assert built.weights.tolist() == entry_weights
    assert not built.offsets.flags.writeable and not built.neighbours.flags.writeable


@pytest.mark.parametrize("n, sources, targets, weights, message", [
    (3, [0, 1], [1], None, "differ in length"),
    (3, [0, 3], [1, 1], None, "edge 1 (3, 1) names a node outside 0 to 2"),
    (3, [0, -1], [1, 1], None, "edge 1 (-1, 1) names a node outside 0 to 2"),
    (3, [0, 1], [1, 2], [1.0], "there are 1 weights for 2 edges"),
], ids=["lengths", "index too large", "negative index", "weights"])
def test_the_compiled_builder_refuses_inconsistent_arrays(n, sources, targets, weights, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        api._core.network_from_edges(n, np.array(sources, dtype=np.int32),
                                     np.array(targets, dtype=np.int32),
                                     None if weights is None else np.array(weights))


def network_of(graph):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        network = commpare.as_network(graph)
    return network.nodes, network.offsets.tolist(), network.neighbours.tolist()


def test_every_input_kind_gives_the_same_network_with_its_isolated_nodes(tmp_path):
    igraph = pytest.importorskip("igraph")
    # 0 - 1 - 2 - 0, 2 - 3, and 4 and 5 without links; a self-loop and a repeat on top.
    edges = [(0, 1), (1, 2), (2, 0), (2, 3)]
    expected = ([0, 1, 2, 3, 4, 5], [0, 2, 4, 7, 8, 8, 8], [1, 2, 0, 2, 0, 1, 3, 2])
    graph = nx.Graph(edges + [(3, 3)])
    graph.add_nodes_from([4, 5])
    multi = nx.MultiGraph(graph)
    multi.add_edge(0, 1)
    gml = tmp_path / "g.gml"
    nx.write_gml(nx.relabel_nodes(graph, str), gml)
    inputs = {
        "networkx": graph,
        "networkx multigraph": multi,
        "networkx, nodes in another order": nx.relabel_nodes(graph, {4: 4}),
        "igraph": igraph.Graph(n=6, edges=edges + [(1, 0), (3, 3)]),
        "numpy int pairs (isolated last nodes are not named)":
            np.array(edges + [(1, 0), (5, 5), (4, 4)]),
        "numpy float triples": np.array([(u, v, 0.5) for u, v in edges] + [(4, 5, 1.0)]),
    }
    for name, graph_input in inputs.items():
        nodes, offsets, neighbours = network_of(graph_input)
        if name == "numpy float triples":  # 4 - 5 is an edge there
            assert (offsets[-3:], neighbours[-2:]) == ([8, 9, 10], [5, 4]), name
            continue
        assert (nodes, offsets, neighbours) == expected, name
    nodes, offsets, neighbours = network_of(str(gml))
    assert nodes == [0, 1, 2, 3, 4, 5] and offsets == expected[1], "GML with isolated nodes"


def test_node_ids_that_are_not_indexes_map_through_the_node_order():
    graph = nx.Graph()
    graph.add_nodes_from(["c", "alone", "a", "b"])
    graph.add_edges_from([("a", "b"), ("b", "c"), ("c", "a")])
    nodes, offsets, neighbours = network_of(graph)
    assert nodes == ["c", "alone", "a", "b"]
    assert offsets == [0, 2, 2, 4, 6] and neighbours == [2, 3, 0, 3, 0, 2]


@pytest.mark.parametrize("make, hint", [
    (lambda: nx.DiGraph([(0, 1), (1, 2)]), "G.to_undirected()"),
    (lambda: nx.MultiDiGraph([(0, 1), (1, 2)]), "G.to_undirected()"),
    (lambda: pytest.importorskip("igraph").Graph(n=3, edges=[(0, 1), (1, 2)], directed=True),
     "as_undirected()"),
], ids=["networkx DiGraph", "networkx MultiDiGraph", "igraph directed"])
def test_a_directed_graph_is_refused_with_the_way_to_make_it_undirected(make, hint):
    with pytest.raises(ValueError, match="directed") as error:
        commpare.run(make(), population=4, generations=1)
    assert hint in str(error.value)


@pytest.mark.parametrize("array, message", [
    (np.array([0, 1, 2]), "m x 2"),
    (np.zeros((3, 4), dtype=int), "m x 2"),
    (np.array([[0, 1], [1, -2]]), "names node -2"),
    (np.array([[0, 1], [1, 2.5]]), "whole node indexes"),
    (np.array([[0, 1, 1.0], [1, 2, np.nan]]), "finite"),
    (np.zeros((0, 2), dtype=int), "no edge between two distinct nodes"),
    (np.array([[3, 3]]), "no edge between two distinct nodes"),
], ids=["one-dimensional", "four columns", "negative", "fraction", "NaN weight", "empty",
        "only a self-loop"])
def test_a_bad_edge_array_is_refused_in_words(array, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        commpare.run(array, population=4, generations=1)


def two_triangles_and_a_lone_node():
    """0-1-2 and 3-4-5 joined by 2-3; node 6 without links, last."""
    graph = nx.Graph([(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3), (2, 3)])
    graph.add_node(6)
    return graph


@pytest.mark.filterwarnings("ignore:every archive member ended with the objective values")
@pytest.mark.parametrize("search", ["design", "guided"])
@pytest.mark.parametrize("first, second", [(1, 2), (3, 4), (5, 6), (7, 8), (9, 10), (11, 16),
                                           (17, 5)])
def test_runs_keep_a_node_without_links_as_a_community_of_its_own(search, first, second):
    graph = two_triangles_and_a_lone_node()
    graph.add_node("also alone")
    truth = {node: (0 if node in (0, 1, 2) else 1) for node in graph}
    result = commpare.run(graph, (first, second), search=search, population=12, generations=6,
                          seed=3, ground_truth=truth)
    assert result.archive
    for member in result.archive:
        assert set(member.membership) == set(graph.nodes)
        assert {6} in map(set, member.communities)
        assert {"also alone"} in map(set, member.communities)
        assert all(math.isfinite(x) for x in member.raw + (member.Q, member.NMI))
        assert nx.community.modularity(graph, member.communities) == pytest.approx(member.Q)


def test_what_a_node_without_links_adds_to_each_objective():
    """The lone node as a community of its own, against the same graph and partition without
    it: the table docs/objectives.md gives."""
    with_node = two_triangles_and_a_lone_node()
    without = nx.Graph(with_node.subgraph(range(6)))
    partition = [{0, 1, 2}, {3, 4, 5}]
    before = commpare.evaluate(without, partition, IDS)
    after = commpare.evaluate(with_node, partition + [{6}], IDS)
    n = 7
    for unchanged in (4, 5, 6, 7, 8, 10, 16, 17):
        assert after[unchanged] == before[unchanged], unchanged
    assert after[1] == before[1] + (0 + 0.01) / (0 + 0.001)  # an empty cut over an empty volume
    assert after[11] == before[11] + 1.0  # a single node: no pair linked
    # The terms that hold n change with it, and the lone node adds its own:
    expansion = sum((1 + 0.01) / (min(3, n - 3) + 0.0001) for _ in range(2))
    assert after[2] == expansion + 0.01 / (min(1, n - 1) + 0.0001)
    ratio = sum((1 + 0.01) / (3 * (n + 0.0001 - 3)) for _ in range(2))
    assert after[3] == ratio + 0.01 / (1 * (n + 0.0001 - 1))
    # Description length: one more community (k = 3) and node; no new block terms.
    m, k = 14, 3
    model_before = (0.5 * 2 * 3 * math.log(m) + 6 * math.log(2)) / math.log(2)
    model_after = (0.5 * k * (k + 1) * math.log(m) + n * math.log(k)) / math.log(2)
    assert after[9] - before[9] == pytest.approx(model_after - model_before, rel=1e-12)


def test_a_network_is_reused_after_a_run_and_its_arrays_stay_valid():
    network = api.as_network(two_triangles_and_a_lone_node())
    neighbours = network.neighbours
    first = commpare.run(network, population=8, generations=3, seed=9)
    second = commpare.run(network, population=8, generations=3, seed=9)
    assert [m.raw for m in first.archive] == [m.raw for m in second.archive]
    assert neighbours.tolist() == network.neighbours.tolist() == [1, 2, 0, 2, 0, 1, 3, 2, 4, 5,
                                                                  3, 5, 3, 4]
    assert commpare.evaluate(network, first.archive[0].membership, [8])[8] == \
        1.0 - first.archive[0].Q


def test_a_byte_order_mark_before_the_first_line_is_no_part_of_it(tmp_path):
    """Every text format and the label files read the same with and without a leading
    UTF-8 byte-order mark (it used to become part of the first node's id: 5 nodes, not 4)."""
    cycle = nx.cycle_graph([1, 2, 3, 4])
    texts = {"edges.txt": "1 2\n2 3\n3 4\n4 1\n"}
    for name, write in (("cycle.gml", nx.write_gml), ("cycle.net", nx.write_pajek),
                        ("cycle.graphml", nx.write_graphml)):
        write(nx.relabel_nodes(cycle, str), tmp_path / name)
        texts[name] = (tmp_path / name).read_text(encoding="utf-8")
    labels = "1 a\n2 a\n3 b\n4 b\n"
    values = {}
    for name, text in texts.items():
        for mark in ("", "\ufeff"):
            path = tmp_path / f"{len(mark)}{name}"
            path.write_text(mark + text, encoding="utf-8")
            truth = tmp_path / f"{len(mark)}{name}.labels"
            truth.write_text(mark + labels, encoding="utf-8")
            network = commpare.as_network(str(path))
            assert len(network.nodes) == 4, (name, mark)
            values[name, mark] = commpare.evaluate(network, str(truth), [8, 16])
        assert values[name, "\ufeff"] == values[name, ""], name


# (case, call, exception, message): malformed edges and arguments named in words.
def _edge_list(tmp_path, text):
    path = tmp_path / "edges.txt"
    path.write_text(text)
    return str(path)


MALFORMED = [
    ("edge-list line without the weight column the first line has",
     lambda tmp: commpare.as_network(_edge_list(tmp, "a b 2\nb c\nc a 1\n")), ValueError,
     "edges.txt:2: no weight where the first edge has one; give every edge its weight, or "
     "read without weights"),
    ("edge-list weight beyond the doubles",
     lambda tmp: commpare.as_network(_edge_list(tmp, "a b 2\nb c 1e400\n")), ValueError,
     "edges.txt:2: the weight '1e400' is too large for a double; weights must be finite "
     "numbers above 0"),
    ("a 4-tuple", lambda tmp: commpare.as_network([("a", "b", 1.0, "x"), ("b", "c", 1.0)]),
     ValueError, "edge 0 (('a', 'b', 1.0, 'x')) has 4 items; an edge is (u, v), "
     "(u, v, weight) or (u, v, attributes)"),
    ("a pair among weighted edges",
     lambda tmp: commpare.as_network([("a", "b", 2.0), ("b", "c"), ("c", "a", 1.0)]),
     ValueError, "edge 1 (('b', 'c')) has no weight, where an earlier edge has one; give every "
     "edge its weight, or weight=None to ignore them"),
    ("a text weight", lambda tmp: commpare.as_network([("a", "b", "3"), ("b", "c", 1.0)]),
     ValueError, "edge ('a', 'b') has weight '3', which is text, not a number"),
    ("a text weight attribute",
     lambda tmp: commpare.as_network(nx.Graph([("a", "b", {"weight": "3"}), ("b", "c")])),
     ValueError, "edge ('a', 'b') has weight '3', which is text, not a number"),
    ("one far index in an edge array",
     lambda tmp: commpare.as_network(np.array([[0, 1], [1, 2**24]])), ValueError,
     "the edge array names node 16777216 but only 3 distinct nodes: the network would have "
     "16777217 nodes, nearly all without links; pass commpare.as_network(array, "
     "nodes=16777217) if that range is meant, or number the nodes 0 .. n-1"),
    ("nodes below the indexes named",
     lambda tmp: commpare.as_network(np.array([[0, 1], [1, 5]]), nodes=3), ValueError,
     "nodes must be a whole number from 6 (the largest index named, plus one) to 2147483646, "
     "not 3"),
    ("nodes for a graph that is no array",
     lambda tmp: commpare.as_network([(0, 1)], nodes=3), TypeError,
     "nodes is given for an edge array alone, whose nodes are indexes"),
    ("ids=None", lambda tmp: commpare.evaluate([(0, 1), (1, 2)], [{0, 1, 2}], ids=None),
     TypeError, "ids must be an objective id or name, or a list of them (see "
     "commpare.objectives()), not NoneType"),
    ("reference=5",
     lambda tmp: commpare.run([(0, 1), (1, 2), (2, 0)], reference=5, selection="max-distance"),
     TypeError, "reference must be a list of (first, second) points or the path of a "
     "reference file, not int"),
]


@pytest.mark.parametrize("case, call, error, message", MALFORMED, ids=[m[0] for m in MALFORMED])
def test_malformed_edges_and_arguments_are_refused_in_words(tmp_path, case, call, error,
                                                             message):
    with pytest.raises(error) as raised:
        call(tmp_path)
    assert str(raised.value).endswith(message)


def test_a_far_index_is_taken_when_the_node_count_says_it_is_meant():
    network = commpare.as_network(np.array([[0, 1], [1, 70000]]), nodes=70002)
    assert len(network.nodes) == 70002
    assert commpare.as_network(np.array([[0, 1], [1, 60000]])).nodes[-1] == 60000


def test_a_network_too_large_for_the_memory_says_so():
    """A MemoryError carries a message (Python's own has none)."""
    import resource
    import subprocess

    script = ("import commpare, numpy as np\n"
              "try:\n"
              "    commpare.as_network(np.array([[0, 1], [1, 2**30]]), nodes=2**30 + 1)\n"
              "except MemoryError as error:\n"
              "    print(error)\n")
    limit = 1500 << 20
    done = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, timeout=120,
        env={"PYTHONPATH": str(ROOT / "python"), "PATH": "/usr/bin:/bin"},
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("not enough memory for the network"), done.stdout
