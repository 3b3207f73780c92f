"""Graphs into commpare's network: networkx and igraph graphs, numpy edge arrays, edge pairs
and network files become node ids (in node-index order) and two index arrays of edges, from
which the compiled module builds the compressed adjacency.

No path loops over edges in Python bytecode: networkx graphs are read through their
adjacency dictionaries by itertools and numpy.fromiter, igraph graphs through
get_edgelist(), arrays as they are. Files and iterables of edge pairs go through formats.py
as before.
"""

import collections.abc
import itertools
import numbers
import os
import warnings

import numpy as np

from . import formats
from ._loader import load_core
from .wording import counted

INDEX_LIMIT = 2**31 - 1


def _core():
    return load_core()


class Network:
    """A caller's graph as commpare sees it: `nodes`, the caller's ids in node-index order,
    and the compressed adjacency (`offsets`, `neighbours`: read-only numpy arrays, every edge
    both ways, neighbours ascending, no self-loops or repeats). A node without edges stays,
    with an empty neighbour list. `weights` is None, or one weight per adjacency entry
    (parallel to `neighbours`) when the input carried weights."""

    def __init__(self, nodes, compiled, attributes=None, name=""):
        self.name = name  # the file it was read from, "" for a graph in memory
        # How the file was read (its absolute path, format, header and weight options),
        # which a run's JSON records as network.source; None for a graph in memory.
        self.source = None
        self.nodes = nodes
        self.compiled = compiled  # the compiled module's network, which runs borrow
        self.attributes = attributes or {}  # node -> attribute dictionary, where given
        self._index = None

    @property
    def index(self):
        """node id -> node index, made on first use."""
        if self._index is None:
            self._index = {node: i for i, node in enumerate(self.nodes)}
        return self._index

    @property
    def offsets(self):
        return self.compiled.offsets

    @property
    def neighbours(self):
        return self.compiled.neighbours

    @property
    def weights(self):
        return self.compiled.weights

    @property
    def weighted(self):
        return self.compiled.weights is not None

    @property
    def total_weight(self):
        """The weights of all adjacency entries summed (each edge's twice), or None."""
        return self.compiled.total_weight

    def edges(self):
        """The edges as (u, v) node-index pairs with u < v, in index order."""
        offsets = self.offsets
        sources = np.repeat(np.arange(len(self.nodes)), np.diff(offsets))
        later = self.neighbours > sources
        return list(zip(sources[later].tolist(), self.neighbours[later].tolist()))

    def __len__(self):
        return len(self.nodes)

    def __repr__(self):
        return (f"Network({counted(len(self.nodes), 'node')}, "
                f"{counted(self.compiled.entry_count // 2, 'edge')}"
                + (f", from {self.name}" if self.name else "") + ")")


def _kind(graph):
    module = type(graph).__module__.split(".")[0]
    if module == "networkx":
        return "networkx"
    if module == "igraph":
        return "igraph"
    if isinstance(graph, np.ndarray):
        return "array"
    if isinstance(graph, (str, os.PathLike)):
        return "file"
    if isinstance(graph, collections.abc.Iterable) and not isinstance(graph, (bytes, dict)):
        return "edges"
    raise TypeError("graph must be a networkx graph, an igraph graph, a numpy array of edges, "
                    "an iterable of edge pairs or the path of a network file, not "
                    f"{type(graph).__name__}")


class EdgeArrays:
    """The nodes of an input and its edges as index arrays (int32), each edge listed once or
    both ways; `weights`: one per edge, or None. This is where a weight per edge enters."""

    def __init__(self, nodes, sources, targets, weights=None, attributes=None,
                 self_loops=None, repeats=None):
        self.nodes = nodes
        self.sources = sources
        self.targets = targets
        self.weights = weights
        self.attributes = attributes or {}
        # Counts the input knows better than the edge arrays show (a multigraph's
        # adjacency lists each neighbour once); None: as the compiled module counts them.
        self.self_loops = self_loops
        self.repeats = repeats


def _int32(values):
    return np.asarray(values, dtype=np.int32)


def _checked_weights(values, name_edge):
    """The weights as float64, or ValueError naming the first edge whose weight is not a
    finite number above 0 (a text such as "3" is no number); name_edge(i) gives edge i as
    the caller names it."""
    if not isinstance(values, np.ndarray):
        for i, value in enumerate(values):
            if isinstance(value, (str, bytes)):
                raise ValueError(f"edge {name_edge(i)} has weight {value!r}, which is text, not "
                                 "a number")
    try:
        weights = np.asarray(values, dtype=np.float64)
    except (TypeError, ValueError):
        for i, value in enumerate(values):
            try:
                float(value)
            except (TypeError, ValueError):
                raise ValueError(f"edge {name_edge(i)} has weight {value!r}, which is not a "
                                 "number") from None
        raise
    bad = np.flatnonzero(~(np.isfinite(weights) & (weights > 0)))
    if len(bad):
        i = int(bad[0])
        raise ValueError(f"edge {name_edge(i)} has weight {values[i]!r}; weights must be "
                         "finite numbers above 0")
    return weights


def _networkx_weights(graph, adjacency, weight, once):
    """Each adjacency entry's weight, row after row as the adjacency lists them (a
    multigraph's parallel edges summed, as networkx's modularity sums them), kept where
    `once` is; None when no edge carries the attribute."""
    rows = itertools.chain.from_iterable(row.values() for row in adjacency.values())
    if graph.is_multigraph():
        # Parallel edges weigh 1 each where they lack the attribute, as networkx counts them.
        if not any(weight in data for keyed in graph._adj.values() for edges in keyed.values()
                   for data in edges.values()) and not formats.has_parallel_edges(graph):
            return None
        values = [sum(data.get(weight, 1) for data in edges.values()) for edges in rows]
    else:
        if not any(weight in data for _, _, data in graph.edges(data=True)):
            return None
        values = [data.get(weight, 1) for data in rows]
    values = [value for value, keep in zip(values, once.tolist()) if keep]
    return values


def _networkx_arrays(graph, weight="weight"):
    if graph.is_directed():
        raise ValueError("the graph is directed; commpare finds communities of undirected "
                         "graphs: pass G.to_undirected() if that is what you mean")
    nodes = list(graph)
    adjacency = getattr(graph, "_adj", None)
    if type(adjacency) is not dict:  # a graph class with its own storage
        adjacency = {node: dict(row) for node, row in graph.adj.items()}
    degrees = np.fromiter(map(len, adjacency.values()), dtype=np.int64, count=len(nodes))
    entries = int(degrees.sum())
    integers = nodes == list(range(len(nodes)))
    index = None if integers else {node: i for i, node in enumerate(nodes)}
    targets = _core().dictionary_neighbours(adjacency, index, entries)
    sources = np.repeat(np.arange(len(nodes), dtype=np.int32), degrees)
    # Each edge stands in both its nodes' rows; one listing is enough.
    once = sources <= targets
    sources, targets = sources[once], targets[once]
    weights = None
    if weight is not None:
        values = _networkx_weights(graph, adjacency, weight, once)
        if values is not None:
            weights = _checked_weights(
                values, lambda i: f"({nodes[sources[i]]!r}, {nodes[targets[i]]!r})")
    self_loops = repeats = None
    if graph.is_multigraph():
        # The adjacency names each neighbour once, however many edges join them.
        import networkx as nx

        self_loops = nx.number_of_selfloops(graph)
        loop_nodes = int(np.count_nonzero(sources == targets))
        repeats = graph.number_of_edges() - self_loops - (len(sources) - loop_nodes)
        if weights is not None:
            repeats = 0  # parallel edges add their weights: nothing is dropped
    return EdgeArrays(nodes, sources, targets, weights, attributes=dict(graph.nodes(data=True)),
                      self_loops=self_loops, repeats=repeats)


def igraph_vertex_names(graph):
    """The node each vertex of an igraph graph stands for: its "name" when the names are
    unique, else the networkx node it came from (the "_nx_name" that
    igraph.Graph.from_networkx sets) when those are unique, else its index."""
    attributes = graph.vs.attributes()
    for attribute in ("name", "_nx_name"):
        if attribute in attributes:
            names = graph.vs[attribute]
            try:
                if len(set(names)) == len(names):
                    return names
            except TypeError:  # names that cannot be hashed name no node
                pass
    return list(range(graph.vcount()))


def _igraph_arrays(graph, weight="weight"):
    if graph.is_directed():
        raise ValueError("the graph is directed; commpare finds communities of undirected "
                         "graphs: pass graph.as_undirected() if that is what you mean")
    names = igraph_vertex_names(graph)
    pairs = _core().pair_list_indexes(graph.get_edgelist(), graph.vcount())
    attributes = {}
    if graph.vs.attributes():
        attributes = {names[v.index]: v.attributes() for v in graph.vs}
    weights = None
    if weight is not None and weight in graph.es.attributes():
        values = [1 if value is None else value for value in graph.es[weight]]
        weights = _checked_weights(
            values, lambda i: f"({names[pairs[i, 0]]!r}, {names[pairs[i, 1]]!r})")
    return EdgeArrays(names, pairs[:, 0], pairs[:, 1], weights, attributes=attributes)


# An edge array whose largest index is this many times the nodes it names is refused
# unless its node count is given: it would make mostly nodes without links (and could
# ask for gigabytes).
SPARSE_INDEX_FACTOR = 100
SPARSE_INDEX_FLOOR = 1 << 16


def _array_arrays(array, weight="weight", nodes=None):
    """An m x 2 array of node indexes, or m x 3 with a weight per edge: nodes 0 .. largest,
    or 0 .. nodes - 1 when `nodes` is given."""
    if array.ndim != 2 or array.shape[1] not in (2, 3):
        raise ValueError(f"an edge array must be m x 2 (node indexes) or m x 3 (with a weight), "
                         f"not of shape {array.shape}")
    ends = array[:, :2]
    if ends.dtype.kind not in "iu":
        if ends.dtype.kind != "f" or not np.all(np.isfinite(ends)) or \
                not np.array_equal(ends, np.floor(ends)):
            raise ValueError("the first two columns of an edge array must hold whole node "
                             "indexes")
    if len(ends) and (ends.min() < 0 or ends.max() >= INDEX_LIMIT):
        bad = ends.min() if ends.min() < 0 else ends.max()
        raise ValueError(f"the edge array names node {bad}; node indexes run from 0 to "
                         f"{INDEX_LIMIT - 1}")
    count = int(ends.max()) + 1 if len(ends) else 0
    if nodes is not None:
        if isinstance(nodes, bool) or not isinstance(nodes, numbers.Integral) or \
                not count <= nodes < INDEX_LIMIT:
            raise ValueError(f"nodes must be a whole number from {count} (the largest index "
                             f"named, plus one) to {INDEX_LIMIT - 1}, not {nodes!r}")
        count = int(nodes)
    elif count > SPARSE_INDEX_FLOOR:
        named = len(np.unique(ends))
        if count > SPARSE_INDEX_FACTOR * named:
            raise ValueError(f"the edge array names node {count - 1} but only {named} distinct "
                             f"nodes: the network would have {count} nodes, nearly all without "
                             f"links; pass commpare.as_network(array, nodes={count}) if that "
                             "range is meant, or number the nodes 0 .. n-1")
    weights = None
    if array.shape[1] == 3 and weight is not None:
        weights = _checked_weights(np.ascontiguousarray(array[:, 2], dtype=np.float64),
                                   lambda i: f"{i} ({ends[i, 0]}, {ends[i, 1]})")
    return EdgeArrays(list(range(count)), _int32(ends[:, 0]), _int32(ends[:, 1]), weights)


def _edge_pairs(graph, weight="weight"):
    """The (u, v) pairs of an iterable of edges, and the weights their third items give
    (a number, or a dict holding `weight`; 1 where absent), None when no edge has one."""
    edges = []
    values = []
    weighted = False
    lengths = set()  # of the edges whose third item is a number, or that have none
    for position, edge in enumerate(graph):
        try:
            u, v = edge[0], edge[1]
            hash(u), hash(v)
        except (TypeError, IndexError, KeyError):
            raise TypeError(f"edge {position} ({edge!r}) is not a pair of hashable node ids")
        if len(edge) > 3:
            raise ValueError(f"edge {position} ({edge!r}) has {len(edge)} items; an edge is "
                             "(u, v), (u, v, weight) or (u, v, attributes)")
        edges.append((u, v))
        if weight is not None:
            third = edge[2] if len(edge) > 2 else 1
            if isinstance(third, dict):
                weighted = weighted or weight in third
                third = third.get(weight, 1)
            else:
                weighted = weighted or len(edge) > 2
                lengths.add(len(edge))
                if len(lengths) > 1:
                    raise ValueError(f"edge {position} ({edge!r}) has "
                                     f"{'no weight' if len(edge) == 2 else 'a weight'}, where "
                                     "an earlier edge has "
                                     f"{'one' if len(edge) == 2 else 'none'}; give every edge "
                                     "its weight, or weight=None to ignore them")
            values.append(third)
    if not weighted:
        return edges, None
    return edges, _checked_weights(values, lambda i: f"({edges[i][0]!r}, {edges[i][1]!r})")


def _ordered(nodes):
    """Sorted when the ids compare with each other, else in order of first appearance."""
    try:
        return sorted(nodes)
    except TypeError:
        return list(nodes)


def _labelled_arrays(order, edges, attributes=None, weights=None):
    """Edge arrays of (label, label) pairs, nodes numbered in `order`."""
    index = {node: i for i, node in enumerate(order)}
    ends = np.fromiter(map(index.__getitem__, itertools.chain.from_iterable(edges)),
                       dtype=np.int32, count=2 * len(edges)).reshape(-1, 2)
    return EdgeArrays(order, ends[:, 0], ends[:, 1], weights, attributes=attributes)


def file_arrays(path, file_format=None, header=None, weight="weight"):
    """The EdgeArrays of a network file (numpy only: no compiled module), its nodes numbered
    as every door of the package numbers them (formats.read_numbered)."""
    order, edges, weights, attributes = formats.read_numbered(path, file_format, header, weight)
    if weights is not None:
        weights = _checked_weights(weights,
                                   lambda i: f"({edges[i][0]!r}, {edges[i][1]!r}) in {path}")
    return _labelled_arrays(order, edges, attributes, weights)


def edge_arrays(graph, file_format=None, header=None, weight="weight", nodes=None):
    """The EdgeArrays of a graph input (see `as_network`)."""
    kind = _kind(graph)
    if nodes is not None and kind != "array":
        raise TypeError("nodes is given for an edge array alone, whose nodes are indexes")
    if kind == "networkx":
        return _networkx_arrays(graph, weight)
    if kind == "igraph":
        return _igraph_arrays(graph, weight)
    if kind == "array":
        return _array_arrays(graph, weight, nodes)
    if kind == "file":
        try:
            return file_arrays(os.fspath(graph), file_format, header, weight)
        except formats.FormatError as error:
            raise ValueError(str(error)) from None
    edges, weights = _edge_pairs(graph, weight)
    return _labelled_arrays(_ordered(dict.fromkeys(itertools.chain.from_iterable(edges))), edges,
                            weights=weights)


def as_network(graph, file_format=None, header=None, weight="weight", nodes=None):
    """The commpare network of a graph input (see `run`): a networkx or igraph graph
    (undirected), a numpy array of edges (m x 2 node indexes 0 .. n-1, or m x 3 with a weight
    per edge), an iterable of edge pairs, or a network file. Self-loops and repeated edges are
    dropped with a warning; an edge may be listed once or both ways; every node stays, one
    without edges as a node without links. `file_format` names the format of a file
    (edgelist, gml, graphml, pajek); by default its extension does. `header`: whether an edge
    list's first line is a header row (None: when its fields name columns).

    weight: the edge attribute that holds the weights, as networkx names it ("weight" by
    default): a networkx graph's edge attribute (1 where an edge lacks it; a multigraph's
    parallel edges add their weights), an igraph graph's edge attribute when it exists, the
    third item of an edge pair (a number, or a dict holding the attribute), the third column
    of an m x 3 array or of an edge-list file, the edge attribute of a GML or GraphML file.
    An input where no edge carries a weight is unweighted; weight=None ignores weights.
    Every weight must be a finite number above 0 (ValueError names the edge).

    nodes: for a numpy edge array, its node count (nodes 0 .. nodes - 1); needed when the
    largest index is more than 100 times the number of nodes the edges name (and above
    65536), which is refused otherwise."""
    arrays = None
    try:
        arrays = edge_arrays(graph, file_format, header, weight, nodes)
        compiled = _core().network_from_edges(len(arrays.nodes), arrays.sources, arrays.targets,
                                              arrays.weights)
    except MemoryError as error:
        size = "" if arrays is None else \
            f" of {counted(len(arrays.nodes), 'node')} and {counted(len(arrays.sources), 'edge')}"
        raise MemoryError(f"not enough memory for the network{size} "
                          f"({str(error) or 'the allocation failed'})") from None
    except ValueError as error:
        if _kind(graph) == "file":  # such as weights whose total is not finite
            raise ValueError(f"{os.fspath(graph)}: {error}") from None
        raise
    if compiled.entry_count == 0:
        raise ValueError("the network has no edge between two distinct nodes")
    self_loops = compiled.self_loops if arrays.self_loops is None else arrays.self_loops
    repeats = compiled.repeats if arrays.repeats is None else arrays.repeats
    for count, what in ((self_loops, "self-loop"), (repeats, "repeated edge")):
        if count:
            warnings.warn(f"{counted(count, what)} dropped", stacklevel=3)
    network = Network(arrays.nodes, compiled, arrays.attributes)
    if _kind(graph) == "file":
        network.name = os.fspath(graph)
        network.source = {"file": os.path.abspath(network.name),
                          "format": formats.choose_format(network.name, file_format),
                          "header": header, "weight": weight}
    return network
