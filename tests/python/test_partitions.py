"""evaluate and ground_truth take one set of partition shapes, score any labelling, and name
the caller's nodes when a partition does not fit the graph."""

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

nx = pytest.importorskip("networkx")


def club():
    """Karate with named nodes, so that an index never passes for a node."""
    return nx.relabel_nodes(nx.karate_club_graph(), {v: f"p{v}" for v in range(34)})


def factions():
    graph = club()
    return {node: graph.nodes[node]["club"] for node in graph}


class NodeClustering:
    """cdlib's shape: an object whose `communities` is a list of lists."""

    def __init__(self, communities):
        self.communities = communities


def shapes(tmp_path):
    """The factions split in every accepted shape: (case, partition)."""
    split = factions()
    communities = [{n for n, c in split.items() if c == club} for club in ("Mr. Hi", "Officer")]
    membership = [split[node] for node in club()]
    path = tmp_path / "truth.txt"
    path.write_text("".join(f"{node}\t{label}\n" for node, label in split.items()))
    cases = [("mapping", split), ("attribute", "club"), ("file", str(path)),
             ("path object", path), ("list of sets", communities),
             ("list of lists", [sorted(c) for c in communities]),
             ("membership list", membership),
             ("object with communities", NodeClustering([sorted(c) for c in communities]))]
    igraph = pytest.importorskip("igraph")
    graph = igraph.Graph.from_networkx(club(), vertex_attr_hashable="name")
    cases.append(("igraph VertexClustering",
                  igraph.VertexClustering(graph, [int(split[n] == "Officer")
                                                  for n in graph.vs["name"]])))
    return cases


def test_every_shape_gives_the_same_values_and_the_same_nmi(tmp_path):
    graph = club()
    expected = commpare.evaluate(graph, factions(), [8, 16, 17])
    baseline = commpare.run(graph, ground_truth=factions(), seed=4, population=20,
                            generations=5)
    for case, partition in shapes(tmp_path):
        assert commpare.evaluate(graph, partition, [8, 16, 17]) == expected, case
        result = commpare.run(graph, ground_truth=partition, seed=4, population=20,
                              generations=5)
        assert [m.NMI for m in result.archive] == [m.NMI for m in baseline.archive], case


def test_any_labelling_is_scored_even_with_disconnected_communities():
    # The Davis southern women: women and events, each side a community without an edge
    # inside it, so neither community is connected.
    graph = nx.davis_southern_women_graph()
    sides = {node: data["bipartite"] for node, data in graph.nodes(data=True)}
    values = commpare.evaluate(graph, sides, [8])
    q = nx.community.modularity(graph, [{n for n, s in sides.items() if s == side}
                                        for side in (0, 1)])
    assert values[8] == pytest.approx(1 - q, abs=1e-12)
    # A community of two far-apart nodes on a path.
    path = nx.path_graph(5)
    communities = [{0, 4}, {1, 2, 3}]
    assert commpare.evaluate(path, communities, 8)[8] == pytest.approx(
        1 - nx.community.modularity(path, communities), abs=1e-12)


@pytest.mark.parametrize("partition, kind, message", [
    ({"p0": 0, "p1": 0}, ValueError, "gives no community to 32 nodes (first: 'p2')"),
    ([{"p0", "p1"}, {"p1"} | {f"p{v}" for v in range(2, 34)}], ValueError,
     "gives node 'p1' two communities"),
    ({**factions(), "stranger": 1}, ValueError, "names 'stranger', which is not a node"),
    ([0] * 33, ValueError, "as a membership list gives 33 labels for 34 nodes"),
    ("team", ValueError, "partition 'team' is neither a node attribute nor a file"),
    (3, TypeError, "partition must be a mapping node -> label"),
], ids=["node without community", "node in two", "unknown node", "short membership list",
        "neither attribute nor file", "not a partition"])
def test_partition_that_does_not_fit_is_refused_naming_the_callers_node(partition, kind,
                                                                         message):
    with pytest.raises(kind) as error:
        commpare.evaluate(club(), partition, [8])
    assert message in str(error.value)


def shuffled_graph():
    """A graph whose networkx node order is not 0 .. n-1 (as nx.read_edgelist gives): an
    igraph graph made from it numbers its vertices in that order, not by the node ids."""
    graph = nx.Graph()
    graph.add_edges_from(sorted(nx.karate_club_graph().edges(), key=lambda e: (e[1] * 7) % 34))
    assert list(graph) != sorted(graph)
    return graph


def igraph_cases():
    """(case, graph the partition is for, clustering, node -> label it means)."""
    igraph = pytest.importorskip("igraph")
    graph = shuffled_graph()
    cases = []
    from_networkx = igraph.Graph.from_networkx(graph)
    leiden = from_networkx.community_leiden(objective_function="modularity")
    cases.append(("from_networkx (_nx_name)", graph, leiden,
                  dict(zip(from_networkx.vs["_nx_name"], leiden.membership))))
    named = igraph.Graph.from_networkx(graph, vertex_attr_hashable="name")
    clustering = named.community_multilevel()
    cases.append(("named vertices", graph, clustering,
                  dict(zip(named.vs["name"], clustering.membership))))
    # An unnamed graph keeps mapping by vertex index.
    plain = nx.Graph(nx.karate_club_graph().edges())  # without its weights
    unnamed = igraph.Graph(n=34, edges=list(plain.edges()))
    clustering = unnamed.community_multilevel()
    cases.append(("unnamed vertices", plain, clustering, dict(enumerate(clustering.membership))))

    class Subclass(igraph.VertexClustering):
        """What leidenalg's partitions are: a subclass from another module."""

    cases.append(("VertexClustering subclass", graph,
                  Subclass(from_networkx, leiden.membership),
                  dict(zip(from_networkx.vs["_nx_name"], leiden.membership))))
    try:
        import leidenalg
    except ImportError:
        pass
    else:
        partition = leidenalg.find_partition(from_networkx, leidenalg.ModularityVertexPartition,
                                             seed=3)
        cases.append(("leidenalg partition", graph, partition,
                      dict(zip(from_networkx.vs["_nx_name"], partition.membership))))
    return cases


def test_an_igraph_clustering_means_the_nodes_its_own_graph_names():
    for case, graph, clustering, meant in igraph_cases():
        values = commpare.evaluate(graph, clustering, [8, 16, 17])
        assert values == commpare.evaluate(graph, meant, [8, 16, 17]), case
        assert 1 - values[8] == pytest.approx(clustering.modularity, abs=1e-12), case
        # As a ground truth it is the same labelling.
        run = commpare.run(graph, ground_truth=clustering, seed=2, population=10, generations=2)
        again = commpare.run(graph, ground_truth=meant, seed=2, population=10, generations=2)
        assert [m.NMI for m in run.archive] == [m.NMI for m in again.archive], case


def test_a_member_drawn_on_an_igraph_graph_made_from_networkx_keeps_its_modularity():
    igraph = pytest.importorskip("igraph")
    graph = shuffled_graph()
    result = commpare.run(graph, seed=5, population=20, generations=5)
    best = result.selected[0]
    clustering = best.to_igraph(igraph.Graph.from_networkx(graph))
    assert clustering.modularity == pytest.approx(best.Q, abs=1e-12)
