"""The partition shapes that `evaluate` and `ground_truth` accept, read into one form: rows
(node index or None, the caller's node, community label), one per node the partition names.

A partition is
  - a mapping node -> label;
  - the name of a node attribute of the graph;
  - a file of "node label" lines;
  - a list of communities, each a set or list of nodes (as networkx returns them);
  - an igraph VertexClustering (leidenalg's partitions too), its vertices standing for the
    nodes its own graph names: by a unique "name", else by the networkx node of a graph made
    by igraph.Graph.from_networkx ("_nx_name"), else by index;
  - a membership list: one label per node, in the order of the graph's nodes (networkx's
    `list(G)`, igraph's vertex indexes);
  - any object with a `communities` attribute holding such a list (cdlib's NodeClustering).
A community need not be connected in the graph.
"""

import collections.abc
import os
import sys

from . import formats
from .graph_input import igraph_vertex_names
from .wording import counted

SHAPES = ("a mapping node -> label, a node attribute name, a file, a list of communities (sets "
          "or lists of nodes), an igraph VertexClustering or membership list, or an object with "
          "a `communities` attribute")


def _is_label(value):
    """A community label rather than a community: anything but a non-text collection."""
    return isinstance(value, (str, bytes)) or not isinstance(value, collections.abc.Iterable)


def _is_vertex_clustering(partition):
    """An igraph VertexClustering, or a subclass of it (leidenalg's partitions)."""
    igraph = sys.modules.get("igraph")  # without igraph loaded there is no clustering
    return igraph is not None and isinstance(partition, igraph.VertexClustering)


def _file_rows(network, path):
    try:
        records = formats.read_label_pairs(path)
    except formats.FormatError as error:
        raise ValueError(str(error)) from None
    by_text = {str(node): node for node in network.nodes}
    return [(network.index.get(by_text.get(label)), by_text.get(label, label), community)
            for _, label, community in records]


def partition_rows(network, partition, name):
    """(node index or None, node, label) rows of `partition` (see the module's shapes), in
    the partition's own order. `name` names the argument in the messages ("ground truth"
    for the argument ground_truth)."""
    if isinstance(partition, collections.abc.Mapping):
        return [(network.index.get(node), node, label) for node, label in partition.items()]
    if isinstance(partition, (str, os.PathLike)):
        text = os.fspath(partition)
        if isinstance(partition, str) and any(text in data
                                              for data in network.attributes.values()):
            return [(i, node, network.attributes.get(node, {}).get(text))
                    for i, node in enumerate(network.nodes)]
        if not os.path.isfile(text):
            raise ValueError(f"{name} '{text}' is neither a node attribute nor a file")
        return _file_rows(network, text)
    if _is_vertex_clustering(partition):
        # Its vertices stand for the nodes its own graph names.
        names = igraph_vertex_names(partition.graph)
        return [(network.index.get(node), node, label)
                for node, label in zip(names, partition.membership)]
    if hasattr(partition, "communities"):
        return partition_rows(network, partition.communities, name)
    if isinstance(partition, collections.abc.Iterable) and not isinstance(partition, bytes):
        items = list(partition)
        if items and all(_is_label(item) for item in items):
            if len(items) != len(network.nodes):
                raise ValueError(f"{name} as a membership list gives {counted(len(items), 'label')} for "
                                 f"{counted(len(network.nodes), 'node')}")
            return [(i, node, label) for i, (node, label) in enumerate(zip(network.nodes,
                                                                             items))]
        return [(network.index.get(node), node, c)
                for c, community in enumerate(items) for node in community]
    raise TypeError(f"{name.replace(' ', '_')} must be {SHAPES}, not "
                    f"{type(partition).__name__}")
