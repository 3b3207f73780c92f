"""commpare from Python.

`run(graph, objectives=(16, 17), ...)` searches a network for a Pareto front
of partitions and returns a `RunResult`; `evaluate(graph, partition, ids)`
scores any partition on the objectives; `objectives()` returns their table.
The graph may be a networkx graph, an igraph graph, an iterable of edge pairs
or the path of a network file, with nodes of any hashable type; results speak
in the caller's node ids.

`python3 -m commpare` runs the experimenter's tools (run, convert, benchmark,
plot, reference-front, explore). Those need only Python; `run`, `evaluate` and
`objectives` need the compiled module that CMake builds beside the binary.
"""

from .binary import Objective

__version__ = "0.1.0"

_BINDING_NAMES = ("run", "evaluate", "objectives", "RunResult", "Member")
__all__ = ["Objective", *_BINDING_NAMES]


def __getattr__(name):
    # The compiled module is loaded on first use, so that the tools work without it.
    if name in _BINDING_NAMES:
        from . import api

        return getattr(api, name)
    raise AttributeError(f"module 'commpare' has no attribute '{name}'")


def __dir__():
    return sorted(list(globals()) + list(_BINDING_NAMES))
