"""The one reader of network files for everything that is not a run: the explorer's pages,
the plot and the reference front read a network here, numbered as `run` and `as_network`
number it, and find the network a results file came from.

A run in Python records where its network was read from in its JSON (`network.source`:
the file's absolute path, its format, the header and weight options), so that a results
folder written anywhere leads back to its network; a command-line run names its network
file in `arguments.networkFile`, which is looked up beside the JSON.
"""

import os

import numpy as np

from .formats import FormatError, choose_format
from .graph_input import file_arrays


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
    names the file (and line) at fault."""
    path = os.fspath(path)
    try:
        arrays = file_arrays(path, choose_format(path, file_format), header, weight)
    except ValueError as error:
        raise FormatError(str(error)) from None
    return network_of(arrays, path)


def network_of(arrays, path=None):
    """The NetworkFile of a graph input's EdgeArrays (see graph_input.edge_arrays)."""
    count = max(len(arrays.nodes), 1)
    sources = np.asarray(arrays.sources, dtype=np.int64)
    targets = np.asarray(arrays.targets, dtype=np.int64)
    low, high = np.minimum(sources, targets), np.maximum(sources, targets)
    keep = low != high
    keys, first = np.unique(low[keep] * count + high[keep], return_index=True)
    edges = list(zip((keys // count).tolist(), (keys % count).tolist()))
    weights = None
    if arrays.weights is not None:
        weights = np.asarray(arrays.weights, dtype=np.float64)[keep][first].tolist()
    return NetworkFile(path, list(arrays.nodes), edges, weights)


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
