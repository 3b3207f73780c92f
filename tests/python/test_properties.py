"""Properties over generated graphs (Debian's python3-hypothesis, a few dozen examples each):
modularity against networkx's weighted modularity, runs repeated by their seed, node ids
through to_json and load, and a multigraph's parallel edges against weights."""

import json
import pathlib
import sys
import tempfile

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import commpare  # noqa: E402

try:
    commpare.objectives()
except ImportError as error:  # the compiled module is not built
    pytest.skip(str(error), allow_module_level=True)

nx = pytest.importorskip("networkx")
hypothesis = pytest.importorskip("hypothesis")
from hypothesis import given, settings, strategies as st  # noqa: E402

IDS = [row.id for row in commpare.objectives()]
FEW = settings(max_examples=25, deadline=None, derandomize=True, database=None)
# Generated graphs are often too small for two objectives to conflict; that warning is
# no finding here.
pytestmark = pytest.mark.filterwarnings("ignore:every archive member ended")


@st.composite
def weighted_graphs(draw, min_nodes=3, max_nodes=12):
    """A graph with whole weights 1..5 on at least one edge between distinct nodes, and a
    labelling of its nodes into up to four groups."""
    n = draw(st.integers(min_nodes, max_nodes))
    pairs = [(u, v) for u in range(n) for v in range(u + 1, n)]
    chosen = draw(st.lists(st.sampled_from(pairs), min_size=1, unique=True))
    graph = nx.Graph()
    graph.add_nodes_from(range(n))
    for u, v in chosen:
        graph.add_edge(u, v, weight=draw(st.integers(1, 5)))
    labels = draw(st.lists(st.integers(0, 3), min_size=n, max_size=n))
    return graph, dict(enumerate(labels))


def communities_of(labels):
    groups = {}
    for node, label in labels.items():
        groups.setdefault(label, set()).add(node)
    return list(groups.values())


@FEW
@given(weighted_graphs())
def test_modularity_is_networkx_weighted_modularity(case):
    graph, labels = case
    q = 1.0 - commpare.evaluate(graph, labels, [8])[8]
    assert q == pytest.approx(nx.community.modularity(graph, communities_of(labels)), abs=1e-12)


@FEW
@given(weighted_graphs(), st.integers(0, 2**32 - 1), st.sampled_from(["design", "guided"]))
def test_the_same_seed_gives_the_same_run(case, seed, search):
    graph, _ = case
    runs = [commpare.run(graph, seed=seed, search=search, population=6, generations=2,
                         archive_size=6, threads=threads) for threads in (1, 2)]
    first, second = ([(m.raw, m.membership) for m in run.archive] for run in runs)
    assert first == second


node_ids = st.one_of(st.integers(-2**80, 2**80), st.text(max_size=4),
                     st.tuples(st.integers(), st.text(max_size=2)),
                     st.frozensets(st.integers(-3, 3), max_size=3),
                     st.floats(allow_nan=False))


@FEW
@given(st.lists(node_ids, min_size=3, max_size=8, unique=True))
def test_node_ids_survive_to_json_and_load(ids):
    hypothesis.assume(len({hash(i) for i in ids}) == len(ids) and
                      len(set(ids)) == len(ids))  # ids equal as Python sees them are one
    graph = nx.relabel_nodes(nx.cycle_graph(len(ids)), dict(enumerate(ids)))
    result = commpare.run(graph, seed=1, population=4, generations=1, archive_size=4)
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "run.json"
        path.write_text(result.to_json())
        loaded = commpare.load(path)
    assert loaded.nodes == result.nodes
    assert [type(node) for node in loaded.nodes] == [type(node) for node in result.nodes]
    assert json.loads(result.to_json())["network"]["nodeCount"] == len(ids)


@FEW
@given(st.integers(3, 10).flatmap(lambda n: st.tuples(
    st.just(n),
    st.lists(st.tuples(st.integers(0, n - 1), st.integers(0, n - 1)).filter(
        lambda e: e[0] != e[1]), min_size=1, max_size=30),
    st.lists(st.integers(0, 2), min_size=n, max_size=n))))
def test_parallel_edges_weigh_as_their_count(case):
    n, edges, labels = case
    multi = nx.MultiGraph()
    multi.add_nodes_from(range(n))
    multi.add_edges_from(edges)
    counted = nx.Graph()
    counted.add_nodes_from(range(n))
    for u, v in edges:
        counted.add_edge(u, v, weight=counted.get_edge_data(u, v, {"weight": 0})["weight"] + 1)
    partition = dict(enumerate(labels))
    assert commpare.evaluate(multi, partition, IDS) == commpare.evaluate(counted, partition, IDS)
