"""run, evaluate and objectives: the caller's graphs and node ids on one side,
the compiled module's node indexes 0 .. n-1 on the other."""

import collections.abc
import importlib
import os
import warnings

from . import formats

_SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _load_core():
    """The compiled module: installed beside this file, or else in a source checkout's build
    tree ($COMMPARE_BUILD_DIR, default build/), where CMake writes it."""
    try:
        return importlib.import_module("commpare._core")
    except ImportError:
        pass
    package = importlib.import_module("commpare")
    build = os.environ.get("COMMPARE_BUILD_DIR") or os.path.join(_SOURCE_ROOT, "build")
    folder = os.path.join(os.path.abspath(build), "python", "commpare")
    if os.path.isdir(folder) and folder not in package.__path__:
        package.__path__.append(folder)
    try:
        return importlib.import_module("commpare._core")
    except ImportError as error:
        raise ImportError(
            "commpare's compiled module is not built: build it with `cmake --build build` in "
            "the source tree, or install the package (see README.md)") from error


_core = _load_core()


class Network:
    """A caller's graph as commpare sees it: the nodes (caller's ids) in node-index order and
    the compressed adjacency, every edge both ways, neighbours ascending."""

    def __init__(self, nodes, adjacency, attributes, dropped):
        self.nodes = nodes
        self.index = {node: i for i, node in enumerate(nodes)}
        self.offsets = [0]
        self.neighbours = []
        for number in range(1, len(nodes) + 1):
            self.neighbours.extend(w - 1 for w in adjacency[number])
            self.offsets.append(len(self.neighbours))
        self.attributes = attributes  # node -> attribute dictionary, where the input has them
        self.dropped = dropped  # isolated nodes, left out

    def text(self):
        """The network in commpare's file format."""
        return formats.network_text(
            {i + 1: [w + 1 for w in self.neighbours[self.offsets[i]:self.offsets[i + 1]]]
             for i in range(len(self.nodes))})


def _kind(graph):
    module = type(graph).__module__.split(".")[0]
    if module == "networkx":
        return "networkx"
    if module == "igraph":
        return "igraph"
    if isinstance(graph, (str, os.PathLike)):
        return "file"
    if isinstance(graph, collections.abc.Iterable) and not isinstance(graph, (bytes, dict)):
        return "edges"
    raise TypeError("graph must be a networkx graph, an igraph graph, an iterable of edge "
                    f"pairs or the path of a network file, not {type(graph).__name__}")


def _edge_pairs(graph):
    edges = []
    for position, edge in enumerate(graph):
        try:
            u, v = edge[0], edge[1]
            hash(u), hash(v)
        except (TypeError, IndexError, KeyError):
            raise TypeError(f"edge {position} ({edge!r}) is not a pair of hashable node ids")
        edges.append((u, v))
    return edges


def _file_graph(path):
    path = os.fspath(path)
    try:
        source = formats.read_graph(path, formats.choose_format(path))
    except formats.FormatError as error:
        raise ValueError(str(error)) from None
    # Integer labels become int ids, so that a file in commpare's format names nodes 1..n.
    if all(formats.is_integer(label) for label in source.labels):
        name = int
    else:
        name = str
    labels = [name(label) for label in source.labels]
    order = sorted(labels) if name is int else sorted(labels, key=str)
    attributes = {name(label): data for label, data in source.attributes.items()}
    return labels, [(name(u), name(v)) for u, v in source.edges], order, attributes


def _ordered(nodes):
    """Sorted when the ids compare with each other, else in order of first appearance."""
    try:
        return sorted(nodes)
    except TypeError:
        return list(nodes)


def as_network(graph):
    """The commpare network of a graph input (see `run`). Self-loops and repeated edges are
    dropped; an edge may be listed once or both ways; nodes without an edge to another node
    are dropped with a warning."""
    kind = _kind(graph)
    attributes = {}
    if kind == "networkx":
        labels = list(graph.nodes)
        edges = [(u, v) for u, v, *_ in graph.edges()]
        order = labels
        attributes = dict(graph.nodes(data=True))
    elif kind == "igraph":
        names = graph.vs["name"] if "name" in graph.vs.attributes() else None
        if names is None or len(set(names)) != len(names):
            names = list(range(graph.vcount()))
        labels = names
        edges = [(names[u], names[v]) for u, v in graph.get_edgelist()]
        order = labels
        attributes = {names[v.index]: v.attributes() for v in graph.vs}
    elif kind == "file":
        labels, edges, order, attributes = _file_graph(graph)
    else:
        edges = _edge_pairs(graph)
        labels = list(dict.fromkeys(node for edge in edges for node in edge))
        order = _ordered(labels)
    try:
        numbered = formats.number_nodes(labels, edges, order=order)
    except formats.FormatError as error:
        raise ValueError(str(error)) from None
    if numbered.isolated:
        shown = ", ".join(repr(node) for node in numbered.isolated[:5])
        warnings.warn(f"{len(numbered.isolated)} nodes without an edge to another node are "
                      f"left out ({shown}{', ...' if len(numbered.isolated) > 5 else ''})",
                      stacklevel=3)
    nodes = sorted(numbered.numbers, key=numbered.numbers.get)
    return Network(nodes, numbered.adjacency, attributes, set(numbered.isolated))


def objectives():
    """The objective table: a list of (id, name) in ascending order of id."""
    return [tuple(row) for row in _core.objective_table()]


def _objective_ids(ids):
    if isinstance(ids, int):
        ids = [ids]
    known = {row[0] for row in _core.objective_table()}
    checked = []
    for value in ids:
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError(f"objective ids are integers, not {type(value).__name__}")
        if value not in known:
            raise ValueError(f"objective {value} is not in the table (valid ids: "
                             f"{', '.join(map(str, sorted(known)))})")
        checked.append(value)
    return checked


def _membership(network, partition):
    """A community index 0 .. k-1 per node index, from a mapping node -> label or an iterable
    of communities (iterables of nodes)."""
    labels = [None] * len(network.nodes)
    if isinstance(partition, collections.abc.Mapping):
        pairs = partition.items()
    else:
        pairs = ((node, c) for c, community in enumerate(partition) for node in community)
    numbers = {}
    for node, label in pairs:
        i = network.index.get(node)
        if i is None:
            if node in network.dropped:
                continue
            raise ValueError(f"the partition names {node!r}, which is not a node of the graph")
        if labels[i] is not None:
            raise ValueError(f"the partition gives node {node!r} two communities")
        try:
            labels[i] = numbers.setdefault(label, len(numbers))
        except TypeError:
            raise TypeError(f"community label {label!r} is not hashable") from None
    missing = [network.nodes[i] for i, label in enumerate(labels) if label is None]
    if missing:
        raise ValueError(f"the partition gives no community to {len(missing)} nodes "
                         f"(first: {missing[0]!r})")
    return labels


def evaluate(graph, partition, ids=(16, 17)):
    """The values of the objectives `ids` (one id or several) for a partition of the graph,
    as a run computes them for its candidates: a dict id -> value (smaller is better; Q is
    1 - the value of id 8).

    `partition`: a mapping node -> community label, or an iterable of communities. Every
    community must be connected in the graph, as a candidate's always are.
    """
    ids = _objective_ids(ids)
    network = graph if isinstance(graph, Network) else as_network(graph)
    values = _core.evaluate(network.offsets, network.neighbours,
                            _membership(network, partition), ids)
    return dict(zip(ids, values))
