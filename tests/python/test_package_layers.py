"""The package in two layers: the library (commpare) and the command-line tools
(commpare.tools). Read from the sources with ast, every import counts, those inside
functions too: no module of the library imports a tool, and no import goes round in a
circle."""

import ast
import pathlib

import pytest

PACKAGE = pathlib.Path(__file__).resolve().parents[2] / "python" / "commpare"


def module_names():
    """module name -> (path, whether it is a package's __init__)."""
    modules = {}
    for path in PACKAGE.rglob("*.py"):
        parts = ["commpare", *path.relative_to(PACKAGE).with_suffix("").parts]
        is_package = parts[-1] == "__init__"
        if is_package:
            parts.pop()
        modules[".".join(parts)] = (path, is_package)
    return modules


def imports_of(name, path, is_package, modules):
    """The package's modules that `name` imports anywhere in its text."""
    found = set()

    def add(target, names=()):
        for alias in names:
            if f"{target}.{alias}" in modules:
                found.add(f"{target}.{alias}")
                break
        else:
            if target in modules:
                found.add(target)

    for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"), str(path))):
        if isinstance(node, ast.Import):
            for alias in node.names:
                if alias.name in modules:
                    found.add(alias.name)
        elif isinstance(node, ast.ImportFrom):
            if node.level:
                base = name.split(".") if is_package else name.split(".")[:-1]
                base = base[:len(base) - (node.level - 1)]
                target = ".".join(base + ([node.module] if node.module else []))
            else:
                target = node.module or ""
            for alias in node.names:
                add(target, [alias.name])
    found.discard(name)
    return found


def import_graph():
    modules = module_names()
    return {name: imports_of(name, path, is_package, modules)
            for name, (path, is_package) in modules.items()}


def test_the_walk_sees_imports_inside_functions(tmp_path):
    source = tmp_path / "m.py"
    source.write_text("def f():\n    from .results import RunResult\n    from . import api\n")
    modules = {"commpare.m": None, "commpare.results": None, "commpare.api": None}
    assert imports_of("commpare.m", source, False, modules) == {"commpare.results",
                                                                "commpare.api"}


def test_no_library_module_imports_a_tool():
    graph = import_graph()
    assert "commpare.tools.run" in graph
    for name, targets in graph.items():
        if name.startswith("commpare.tools") or name == "commpare.__main__":
            continue
        tools = sorted(t for t in targets if t.startswith("commpare.tools"))
        assert not tools, f"{name} imports {tools}"


def test_no_import_goes_round_in_a_circle():
    graph = import_graph()
    state = {}

    def visit(name, path):
        state[name] = "open"
        for target in sorted(graph[name]):
            if state.get(target) == "open":
                pytest.fail("import circle: " + " -> ".join(path[path.index(target):] +
                                                            [target]))
            if target not in state:
                visit(target, path + [target])
        state[name] = "done"

    for name in sorted(graph):
        if name not in state:
            visit(name, [name])
