"""Shared helpers for the tests of the package, its tools, the benchmark scripts and the
workflow."""

import importlib.util
import os
import pathlib
import signal
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))
BENCH = ROOT / "bench"
WORKFLOW = ROOT / "workflow"

# Python keeps SIGINT ignored when it starts with SIGINT ignored (under nohup,
# or as a background job of a script), and so would the processes it starts.
# The tests that press Ctrl-C on a run or a sweep would then wait for ever.
if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)


def load_sweep():
    """workflow/scripts/sweep.py, the workflow's plan, as a module."""
    spec = importlib.util.spec_from_file_location("sweep", WORKFLOW / "scripts" / "sweep.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def commpare_binary():
    """The built commpare ($COMMPARE_BINARY, else build/src/commpare); skips without it."""
    path = pathlib.Path(os.environ.get("COMMPARE_BINARY") or ROOT / "build" / "src" / "commpare")
    if not os.access(path, os.X_OK):
        pytest.skip(f"commpare is not built at {path} (build it, or set COMMPARE_BINARY)")
    return path.resolve()


def load_script(name):
    """A script of bench/ as a module."""
    spec = importlib.util.spec_from_file_location(name, BENCH / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Outcome:
    def __init__(self, code, out, err):
        self.code = code
        self.out = out
        self.err = err


@pytest.fixture
def run(capsys):
    """Calls a script's main() in this process; returns exit code, stdout and stderr."""

    def call(module, *argv):
        try:
            code = module.main([str(a) for a in argv])
        except SystemExit as stop:
            code = stop.code
        captured = capsys.readouterr()
        return Outcome(code, captured.out, captured.err)

    return call


def read_valid_network(path):
    """The adjacency of a network file, after checking every rule of commpare's format.

    Lines 'node<TAB>neighbour' grouped by node in the order 1..n, every node
    present, neighbours ascending without repeats or self-loops, and every
    edge listed in both directions.
    """
    adjacency = {}
    previous = 0
    for number, line in enumerate(pathlib.Path(path).read_text().splitlines(), start=1):
        node_text, neighbour_text = line.split("\t")
        node, neighbour = int(node_text), int(neighbour_text)
        assert node in (previous, previous + 1), f"line {number}: node {node} after {previous}"
        previous = node
        neighbours = adjacency.setdefault(node, [])
        assert not neighbours or neighbours[-1] < neighbour, f"line {number}: not ascending"
        assert neighbour != node, f"line {number}: self-loop"
        neighbours.append(neighbour)
    n = len(adjacency)
    assert sorted(adjacency) == list(range(1, n + 1))
    for node, neighbours in adjacency.items():
        for neighbour in neighbours:
            assert 1 <= neighbour <= n, f"neighbour {neighbour} outside 1..{n}"
            assert node in adjacency[neighbour], f"{node}-{neighbour} listed one way only"
    return adjacency


def edge_set(adjacency):
    return {(u, v) for u, neighbours in adjacency.items() for v in neighbours if u < v}


def read_two_columns(path, header=False):
    lines = pathlib.Path(path).read_text().splitlines()
    if header:
        lines = lines[1:]
    return [tuple(line.split("\t")) for line in lines]


def python_without(folder, modules=("networkx", "igraph", "numpy")):
    """A Python (a script calling /usr/bin/python3) to which `modules` cannot be imported:
    each is shadowed by a module that raises ImportError, as on a machine without them."""
    folder = pathlib.Path(folder)
    blocker = folder / "blocker"
    blocker.mkdir(parents=True, exist_ok=True)
    for name in modules:
        (blocker / f"{name}.py").write_text(f'raise ImportError("No module named {name!r}")\n')
    python = folder / "python-without"
    python.write_text(f'#!/bin/sh\nPYTHONPATH={blocker}:$PYTHONPATH exec /usr/bin/python3 "$@"\n')
    python.chmod(0o755)
    return python
