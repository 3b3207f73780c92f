"""The one reader of network files for everything that is not a run: the explorer's pages,
the plot and the reference front read a network here, numbered as `run` and `as_network`
number it, and find the network a results file came from.

A run in Python records where its network was read from in its JSON (`network.source`:
the file's absolute path, its format, the header and weight options), so that a results
folder written anywhere leads back to its network; a command-line run names its network
file in `arguments.networkFile`, which is looked up beside the JSON.
"""

import math
import os

from .formats import FormatError, choose_format, node_names, read_graph


class NetworkFile:
    """A network as its file gives it: `nodes`, the labels in node-index order; `edges`,
    (u, v) node-index pairs with u < v, each link once, no self-loops, in ascending order;
    `weights`, one per edge (its first listing's), or None when the file was read without
    weights or has none; `path`."""

    def __init__(self, path, nodes, edges, weights):
        self.path = path
        self.nodes = nodes
        self.edges = edges
        self.weights = weights
        self.origin = None  # how run_network found the file, in words

    @property
    def weighted(self):
        return self.weights is not None


def read_network(path, file_format=None, header=None, weight=None):
    """The NetworkFile of a network file in any format (edge list, commpare's own format
    among them, GML, GraphML, Pajek; by extension unless `file_format` names it). `header`
    and `weight` as `as_network` takes them; by default weights are not read. FormatError
    names the file (and line) at fault. Plain Python (no numpy): the explorer's pages are
    written by a Python that may have nothing else."""
    path = os.fspath(path)
    try:
        source = read_graph(path, choose_format(path, file_format), header, weight)
    except ValueError as error:
        raise FormatError(str(error)) from None
    name, nodes = node_names(source.labels)
    weights = source.weights
    if weights is not None:
        for (u, v), value in zip(source.edges, weights):
            number = value if isinstance(value, (int, float)) else None
            if number is None or not math.isfinite(number) or number <= 0:
                raise FormatError(f"edge ({name[u]!r}, {name[v]!r}) in {path} has weight "
                                  f"{value!r}; weights must be finite numbers above 0")
    position = {node: i for i, node in enumerate(nodes)}
    index = {label: position[node] for label, node in name.items()}
    return _numbered(nodes, [(index[u], index[v]) for u, v in source.edges], weights, path)


def network_of(arrays, path=None):
    """The NetworkFile of a graph input's EdgeArrays (see graph_input.edge_arrays)."""
    sources, targets = arrays.sources, arrays.targets
    if hasattr(sources, "tolist"):
        sources, targets = sources.tolist(), targets.tolist()
    weights = arrays.weights
    if weights is not None and hasattr(weights, "tolist"):
        weights = weights.tolist()
    return _numbered(list(arrays.nodes), zip(sources, targets), weights, path)


def _numbered(nodes, pairs, weights, path):
    """Each link once as (low, high), no self-loops, ascending; its weight its first
    listing's."""
    if weights is None:
        edges = sorted({(u, v) if u < v else (v, u) for u, v in pairs if u != v})
        return NetworkFile(path, nodes, edges, None)
    first = {}
    for position, (u, v) in enumerate(pairs):
        if u != v:
            first.setdefault((u, v) if u < v else (v, u), position)
    edges = sorted(first)
    return NetworkFile(path, nodes, edges, [float(weights[first[edge]]) for edge in edges])


def beside(json_path, given):
    """A file a results file names: as given when absolute, else beside the results file
    (where commpare writes its results), else relative to its folder; None when not found."""
    if not given:
        return None
    if os.path.isabs(given):
        return given if os.path.isfile(given) else None
    folder = os.path.dirname(os.path.abspath(json_path))
    for candidate in (os.path.join(folder, os.path.basename(given)), os.path.join(folder, given)):
        if os.path.isfile(candidate):
            return candidate
    return None


def run_network(document, json_path, given=None):
    """The NetworkFile a results document was run on: `given` (a path, read by its
    extension), else the file its network.source records, read as the run read it, else its
    arguments.networkFile looked up beside the JSON; None when none is found. Its `origin`
    says which."""
    if given:
        return _found(read_network(given), "given with --network")
    source = (document.get("network") or {}).get("source") or {}
    recorded = source.get("file")
    options = (source.get("format"), source.get("header"), source.get("weight"))
    if recorded and os.path.isfile(recorded):
        return _found(read_network(recorded, *options), "the file the run read, as the "
                      "results file records it")
    found = beside(json_path, recorded) or beside(
        json_path, (document.get("arguments") or {}).get("networkFile"))
    if found is None:
        return None
    if recorded and os.path.basename(found) == os.path.basename(recorded):
        return _found(read_network(found, *options), "named by the results file, found "
                      "beside it")
    return _found(read_network(found), "named by the results file, found beside it")


def _found(network, origin):
    network.origin = origin
    return network
