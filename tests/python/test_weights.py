"""Weighted graphs in Python: the networkx convention (weight="weight", 1 where an edge lacks
it, weight=None ignores weights) for every input kind, weighted modularity against networkx and
igraph on Les Miserables, a multigraph's parallel edges added, bad weights refused naming the
edge, and a run recording that it was weighted."""

import json
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import commpare  # noqa: E402

try:
    commpare.objectives()
except ImportError as error:  # the compiled module is not built
    pytest.skip(str(error), allow_module_level=True)

np = pytest.importorskip("numpy")
nx = pytest.importorskip("networkx")


def q_of(graph, communities, **options):
    return 1.0 - commpare.evaluate(graph, communities, [8], **options)[8]


@pytest.fixture(scope="module")
def lesmis():
    graph = nx.les_miserables_graph()
    partitions = [nx.community.louvain_communities(graph, seed=seed) for seed in (1, 2, 3)]
    partitions.append(nx.community.louvain_communities(graph, weight=None, seed=4))
    partitions.append([set(graph)])
    return graph, partitions


def test_weighted_modularity_is_networkx_modularity(lesmis):
    graph, partitions = lesmis
    for communities in partitions:
        assert abs(q_of(graph, communities) - nx.community.modularity(graph, communities)) < 1e-12
        assert abs(q_of(graph, communities, weight=None)
                   - nx.community.modularity(graph, communities, weight=None)) < 1e-12
    # The weights change the answer: this is not the unweighted value.
    assert abs(q_of(graph, partitions[0]) - q_of(graph, partitions[0], weight=None)) > 1e-3


def test_weighted_modularity_is_igraph_modularity(lesmis):
    ig = pytest.importorskip("igraph")
    graph, partitions = lesmis
    nodes = list(graph)
    index = {node: i for i, node in enumerate(nodes)}
    other = ig.Graph(n=len(nodes), edges=[(index[u], index[v]) for u, v in graph.edges()])
    other.vs["name"] = nodes
    other.es["weight"] = [data["weight"] for _, _, data in graph.edges(data=True)]
    for communities in partitions:
        membership = [0] * len(nodes)
        for label, community in enumerate(communities):
            for node in community:
                membership[index[node]] = label
        expected = other.modularity(membership, weights=other.es["weight"])
        assert abs(q_of(other, communities) - expected) < 1e-12
        assert abs(q_of(other, communities, weight=None) - other.modularity(membership)) < 1e-12


def test_every_input_kind_reads_the_same_weights(tmp_path, lesmis):
    graph, partitions = lesmis
    communities = partitions[0]
    expected = commpare.evaluate(graph, communities, [1, 5, 8, 10])
    nodes = list(graph)
    index = {node: i for i, node in enumerate(nodes)}
    triples = [(u, v, data["weight"]) for u, v, data in graph.edges(data=True)]
    relabelled = [{index[node] for node in community} for community in communities]
    (tmp_path / "lesmis.txt").write_text(
        "".join(f"{index[u]} {index[v]} {w}\n" for u, v, w in triples))
    nx.write_graphml(graph, tmp_path / "lesmis.graphml")
    nx.write_gml(graph, tmp_path / "lesmis.gml")
    inputs = [
        (triples, communities),
        ([(u, v, {"weight": w}) for u, v, w in triples], communities),
        (np.array([(index[u], index[v], w) for u, v, w in triples], dtype=float), relabelled),
        (str(tmp_path / "lesmis.txt"), relabelled),
        (str(tmp_path / "lesmis.graphml"), communities),
        (str(tmp_path / "lesmis.gml"), communities),
    ]
    for given, partition in inputs:
        got = commpare.evaluate(given, partition, [1, 5, 8, 10])
        for id_ in expected:
            assert got[id_] == pytest.approx(expected[id_], abs=1e-12), (type(given), id_)


def test_missing_attribute_counts_one_and_multigraph_edges_add(lesmis):
    graph = nx.Graph([(0, 1, {"weight": 3.0}), (1, 2), (2, 0), (2, 3, {"weight": 2.0}),
                      (3, 4), (4, 5), (5, 3)])
    communities = [{0, 1, 2}, {3, 4, 5}]
    assert q_of(graph, communities) == pytest.approx(
        nx.community.modularity(graph, communities), abs=1e-12)
    multi = nx.MultiGraph()
    multi.add_edges_from([(0, 1, {"weight": 1.0}), (0, 1, {"weight": 2.0}), (1, 2), (2, 0),
                          (2, 3, {"weight": 2.0}), (3, 4), (4, 5), (5, 3)])
    assert q_of(multi, communities) == pytest.approx(q_of(graph, communities), abs=1e-15)
    assert q_of(multi, communities) == pytest.approx(
        nx.community.modularity(multi, communities), abs=1e-12)
    # No edge carries the attribute: the network is unweighted.
    assert not commpare.as_network(nx.karate_club_graph(), weight="capacity").weighted


@pytest.mark.parametrize("bad", [0, -1.5, float("nan"), float("inf"), "heavy"])
def test_bad_weight_names_the_edge(bad):
    graph = nx.Graph([("a", "b", {"weight": 1.0}), ("b", "c", {"weight": bad}), ("c", "a")])
    with pytest.raises(ValueError, match=r"edge \('b', 'c'\) has weight"):
        commpare.evaluate(graph, [{"a", "b", "c"}], [8])
    with pytest.raises(ValueError, match=r"edge \('b', 'c'\) has weight"):
        commpare.run([("a", "b", 1.0), ("b", "c", bad), ("c", "a", 1.0)], generations=1,
                     population=4, archive_size=4, seed=1)
    assert commpare.evaluate(graph, [{"a", "b", "c"}], [8], weight=None)


def test_description_length_needs_whole_weights():
    graph = nx.Graph([("a", "b", {"weight": 2.0}), ("b", "c", {"weight": 0.5}), ("c", "a")])
    with pytest.raises(ValueError, match=r"edge \('b', 'c'\) has weight 0.5, not a whole"):
        commpare.evaluate(graph, [{"a", "b", "c"}], [9])
    # A run refuses it alike, in the caller's node ids, before any generation.
    with pytest.raises(ValueError, match=r"edge \('b', 'c'\) has weight 0.5, not a whole"):
        commpare.run(graph, (9, 8), generations=1, population=4, archive_size=4, seed=1)
    whole = nx.Graph([("a", "b", {"weight": 2.0}), ("b", "c"), ("c", "a")])
    assert commpare.evaluate(whole, [{"a", "b", "c"}], [9])[9] > 0


def test_a_run_records_that_it_was_weighted(lesmis):
    graph, _ = lesmis
    total = 2 * sum(w for _, _, w in graph.edges(data="weight"))
    result = commpare.run(graph, generations=3, population=10, archive_size=10, seed=3)
    assert result.parameters["weighted"] is True
    assert result.parameters["total_weight"] == total
    document = json.loads(result.to_json())
    assert document["network"]["weighted"] is True
    assert document["network"]["totalWeight"] == total
    assert document["options"]["weights"] is True
    best = result.selected[0]
    assert best.Q == pytest.approx(
        nx.community.modularity(graph, best.communities), abs=1e-12)
    plain = commpare.run(graph, generations=3, population=10, archive_size=10, seed=3,
                         weight=None)
    assert plain.parameters["weighted"] is False
    assert "weighted" not in json.loads(plain.to_json())["network"]


def tool(*arguments, cwd=None):
    import os
    import subprocess

    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    return subprocess.run(["/usr/bin/python3", "-m", "commpare", *map(str, arguments)],
                          capture_output=True, text=True, env=env, cwd=cwd)


def test_convert_writes_weights_that_the_binary_and_run_read(tmp_path, lesmis):
    from conftest import commpare_binary

    graph, partitions = lesmis
    nx.write_gml(graph, tmp_path / "lesmis.gml")
    done = tool("convert", tmp_path / "lesmis.gml", "--out", tmp_path / "out", "--weight",
                "weight")
    assert done.returncode == 0, done.stderr
    network = (tmp_path / "out" / "lesmis.txt").read_text().splitlines()
    assert all(len(line.split("\t")) == 3 for line in network)
    (tmp_path / "out" / "reference.txt").write_text("objective values\n")
    import subprocess

    binary = subprocess.run([str(commpare_binary()), "--weights", "--quiet", "1", "10", "10", "2",
                             "0.8", "0.2", "lesmis.txt", "reference.txt", "1", "1", "1", "16",
                             "17"], cwd=tmp_path / "out", capture_output=True, text=True,
                            env={"COMMPARE_SEED": "1"})
    assert binary.returncode == 0, binary.stderr
    document = json.loads((tmp_path / "out" / "lesmis.txt_16_17_result.json").read_text())
    total = 2 * sum(w for _, _, w in graph.edges(data="weight"))
    assert document["network"]["totalWeight"] == total
    done = tool("run", tmp_path / "lesmis.gml", "--out", tmp_path / "run", "--weight", "weight",
                "--generations", "2", "--population", "8", "--seed", "1")
    assert done.returncode == 0, done.stderr
    document = json.loads((tmp_path / "run" / "lesmis.gml_16_17_result.json").read_text())
    assert document["network"]["totalWeight"] == total


def test_weights_whose_total_is_not_finite_are_refused(tmp_path):
    """Two weights of 1e308 each are finite, their sum is not: every objective would be NaN."""
    message = ("the weights total more than the largest number a double holds (about 1.8e308); "
               "every objective sums weights, so their total must be finite")
    edges = tmp_path / "huge.txt"
    edges.write_text("a b 1e308\nb c 1e308\nc a 1\n")
    inputs = [
        (nx.Graph([("a", "b", {"weight": 1e308}), ("b", "c", {"weight": 1e308}), ("c", "a")]),
         message),
        (np.array([[0, 1, 1e308], [1, 2, 1e308], [2, 0, 1.0]]), message),
        (edges, f"{edges}: {message}"),
    ]
    for graph, expected in inputs:
        for objectives in ([8], [9]):
            with pytest.raises(ValueError) as error:
                commpare.evaluate(graph, {0: 0, 1: 0, 2: 1, "a": 0, "b": 0, "c": 1}, objectives)
            assert str(error.value) == expected
    with pytest.raises(ValueError, match="the weights total more than"):
        commpare.run(inputs[0][0], generations=1, population=4, archive_size=4, seed=1)


def test_parallel_edges_count_as_weights_when_weights_are_read(tmp_path):
    """A multigraph's parallel edges add their weights, 1 where the attribute is absent, as
    networkx's modularity counts them: every objective sees the edge listed w times as a
    weight w. With weight=None repeated edges are one link."""
    ids = [row.id for row in commpare.objectives()]
    multi = nx.MultiGraph()
    multi.add_edges_from([(0, 1), (0, 1), (0, 1), (1, 2), (2, 0), (2, 3), (2, 3), (3, 4),
                          (4, 5), (5, 3), (3, 5)])
    counted = nx.Graph()
    for u, v in multi.edges():
        counted.add_edge(u, v, weight=counted.get_edge_data(u, v, {"weight": 0})["weight"] + 1)
    simple = nx.Graph(multi)
    communities = [{0, 1, 2}, {3, 4, 5}]
    assert commpare.evaluate(multi, communities, ids) == commpare.evaluate(counted, communities,
                                                                           ids)
    assert q_of(multi, communities) == pytest.approx(
        nx.community.modularity(multi, communities), abs=1e-12)
    with pytest.warns(UserWarning, match="repeated edges dropped"):
        unweighted = commpare.evaluate(multi, communities, ids, weight=None)
    assert unweighted == commpare.evaluate(simple, communities, ids, weight=None)
    assert unweighted != commpare.evaluate(multi, communities, ids)
    # A GML file that says it is a multigraph reads the same way.
    gml = tmp_path / "multi.gml"
    nx.write_gml(multi, gml)
    assert commpare.evaluate(str(gml), communities, ids) == commpare.evaluate(counted,
                                                                              communities, ids)
