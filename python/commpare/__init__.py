"""commpare from Python.

`run(graph, objectives=(16, 17), ...)` searches a network for a Pareto front
of partitions and returns a `RunResult`; `evaluate(graph, partition, ids)`
scores any partition on the objectives; `objectives()` returns their table;
`load(path)` reads any commpare JSON back into a `RunResult`; `reference_front(graph, ...)`
builds a reference front for maximum-distance selection from randomisations of the graph.
The graph may be a networkx graph, an igraph graph, an iterable of edge pairs
or the path of a network file, with nodes of any hashable type; results speak
in the caller's node ids.

`python3 -m commpare` runs the experimenter's tools (run, convert, benchmark,
plot, reference-front, explore). Those need only Python; `run`, `evaluate` and
`objectives` need the compiled module that CMake builds beside the binary.
"""

import os
import re

from ._loader import load_core
from .binary import Objective
from .results import Member, RunResult, load

_BINDING_NAMES = ("run", "evaluate", "objectives", "as_network")
__all__ = ["Objective", "Member", "RunResult", "load", "reference_front", *_BINDING_NAMES]


def _version():
    """The project version of CMakeLists.txt: the compiled module carries it; a source
    checkout without the module built reads it from there."""
    try:
        return load_core().version
    except ImportError:
        pass
    cmake = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "CMakeLists.txt")
    try:
        with open(cmake, encoding="utf-8") as file:
            found = re.search(r"^project\(\s*commpare\s+VERSION\s+([0-9.]+)", file.read(), re.M)
    except OSError:
        found = None
    return found.group(1) if found else "unknown"


def __getattr__(name):
    # The compiled module is loaded on first use, so that the tools work without it.
    if name == "__version__":
        return _version()
    if name == "reference_front":
        from .reference import reference_front

        return reference_front
    if name in _BINDING_NAMES:
        from . import api

        return getattr(api, name)
    raise AttributeError(f"module 'commpare' has no attribute '{name}'")


def __dir__():
    return sorted(list(globals()) + ["__version__", "reference_front", *_BINDING_NAMES])
