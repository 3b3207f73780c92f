"""The tools of `python3 -m commpare` and the library agree: weights read by default and said,
a results folder that leads back to its network, the reference front of any network, objectives
by name, the version, counts in words, distinct selected members, the engine's front rule, and
the JSON of a Python run without the command line's echo."""

import json
import os
import subprocess
import warnings

import pytest

from conftest import ROOT, commpare_binary

nx = pytest.importorskip("networkx")

import commpare  # noqa: E402
from commpare.front import front_flags  # noqa: E402
from commpare.network_files import read_network  # noqa: E402


def tool(*arguments, cwd=None):
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    env.setdefault("COMMPARE_BUILD_DIR", str(ROOT / "build"))
    return subprocess.run(["/usr/bin/python3", "-m", "commpare", *map(str, arguments)],
                          capture_output=True, text=True, env=env, cwd=cwd)


@pytest.fixture(scope="module")
def karate_gml(tmp_path_factory):
    """networkx's karate club as GML: its edges carry a 'weight' attribute."""
    path = tmp_path_factory.mktemp("karate") / "karate.gml"
    nx.write_gml(nx.karate_club_graph(), path)
    return path


SHORT = ["--population", 10, "--generations", 3, "--seed", 4]


@pytest.mark.parametrize("extra, weighted, said", [
    ([], True, "karate.gml: read with weights, from the edge attribute 'weight'"),
    (["--weight", "NONE"], False, "karate.gml: read without weights (--weight NONE)"),
    (["--weight", "capacity"], False,
     "karate.gml: read without weights: no edge has the edge attribute 'capacity'"),
])
def test_run_reads_weights_as_the_library_does_and_says_so(tmp_path, karate_gml, extra,
                                                           weighted, said):
    done = tool("run", karate_gml.name, "--out", tmp_path / "out", *SHORT, *extra,
                cwd=karate_gml.parent)
    assert done.returncode == 0, done.stderr
    notes = [line for line in done.stderr.splitlines() if ": read with" in line]
    assert notes == [f"note: {said}" + (" (--weight NONE ignores them)" if weighted else "")]
    document = json.loads((tmp_path / "out" / "karate.gml_16_17_result.json").read_text())
    assert document["network"].get("weighted", False) is weighted
    weight = {"--weight": extra[1]}.get(extra[0]) if extra else "weight"
    library = commpare.as_network(karate_gml, weight=None if weight == "NONE" else weight)
    assert library.weighted is weighted
    if weighted:
        assert document["network"]["totalWeight"] == library.total_weight


def test_convert_writes_the_weights_it_reads_by_default(tmp_path, karate_gml):
    for extra, columns in (([], 3), (["--weight", "NONE"], 2)):
        out = tmp_path / f"out{columns}"
        done = tool("convert", karate_gml, "--out", out, *extra)
        assert done.returncode == 0, done.stderr
        lines = (out / "karate.txt").read_text().splitlines()
        assert {len(line.split("\t")) for line in lines} == {columns}
        assert ("read with weights" in done.stderr) == (columns == 3)
    # Without weights the file is the example's, byte for byte.
    assert (tmp_path / "out2" / "karate.txt").read_bytes() == \
        (ROOT / "examples" / "karate" / "karate.txt").read_bytes()


def test_explore_and_plot_find_the_network_of_a_run_folder(tmp_path, karate_gml):
    out = tmp_path / "elsewhere" / "run"
    done = tool("run", karate_gml.name, "--out", out, *SHORT, cwd=karate_gml.parent)
    assert done.returncode == 0, done.stderr
    result_json = out / "karate.gml_16_17_result.json"
    document = json.loads(result_json.read_text())
    assert document["network"]["source"] == {"file": str(karate_gml), "format": "gml",
                                             "header": None, "weight": "weight"}
    # From another folder, with no --network: both find karate.gml.
    page = tool("explore", result_json, cwd=tmp_path)
    assert page.returncode == 0, page.stderr
    text = (out / "karate.gml_16_17_result.html").read_text()
    data = json.loads(text.split('id="explorer-data">', 1)[1].split("</script>", 1)[0])
    assert data["network"]["drawn"] and data["network"]["edgeCount"] == 78
    assert data["network"]["file"] == str(karate_gml)
    # the labels as the page shows them: listed, or whole numbers from labelsFrom on
    shown = data["network"]["labels"] or [str(data["network"]["labelsFrom"] + v)
                                          for v in range(data["network"]["nodeCount"])]
    assert shown == [str(label) for label in document["network"]["labels"]]
    # So does a loaded document's explore().
    commpare.load(result_json).explore(tmp_path / "loaded.html")
    loaded = (tmp_path / "loaded.html").read_text()
    assert json.loads(loaded.split('id="explorer-data">', 1)[1].split("</script>", 1)[0])[
        "network"]["edgeCount"] == 78
    plot = tool("plot", result_json, cwd=tmp_path)
    assert plot.returncode == 0, plot.stderr
    assert "network drawing skipped" not in plot.stderr
    assert (out / "karate.gml_16_17_result_network.png").stat().st_size > 5000


def test_every_reader_numbers_a_file_as_run_does(tmp_path):
    """A node without links stays: the explorer's, plot's and reference front's reader give
    the nodes that a run's memberships cover, in the same order."""
    path = tmp_path / "g.gml"
    graph = nx.Graph()
    graph.add_nodes_from(["b", "lonely", "a", "c", "d"])
    graph.add_edges_from([("a", "b"), ("b", "c"), ("c", "d"), ("d", "a"), ("a", "c")])
    nx.write_gml(graph, path)
    network = commpare.as_network(path)
    found = read_network(path)
    assert found.nodes == network.nodes == ["a", "b", "c", "d", "lonely"]
    assert found.edges == network.edges()
    done = tool("run", path, "--out", tmp_path / "out", *SHORT)
    assert done.returncode == 0, done.stderr
    page = tool("explore", tmp_path / "out" / "g.gml_16_17_result.json")
    assert page.returncode == 0, page.stderr


def test_the_reference_front_of_a_gml_file_and_of_the_library(tmp_path, karate_gml):
    binary = commpare_binary()
    # run's option names, and the old ones, give the same file
    runs = {}
    for name, options in (("new", ["--population", 12, "--generations", 4]),
                          ("old", ["--population-size", 12, "--generation-count", 4])):
        done = tool("reference-front", karate_gml, "modularity", "conductance", "--out",
                    tmp_path / f"{name}.txt", "--randomisations", 2, "--commpare", binary,
                    "--work", tmp_path / f"work-{name}", *options)
        assert done.returncode == 0, done.stderr
        assert "karate.gml: read with weights" in done.stderr
        runs[name] = (tmp_path / f"{name}.txt").read_text()
    assert runs["new"] == runs["old"]
    document = json.loads((tmp_path / "work-new" / "randomisation_1" /
                           "network.txt_8_1_result.json").read_text())
    assert document["options"]["weights"] is True
    assert document["arguments"]["populationSize"] == 12
    # The weights travel with the randomised network, their sum kept.
    shuffled = (tmp_path / "work-new" / "randomisation_1" / "network.txt").read_text()
    total = sum(float(line.split("\t")[2]) for line in shuffled.splitlines())
    assert total == pytest.approx(2 * sum(w for _, _, w in
                                          nx.karate_club_graph().edges(data="weight")))
    # The library's function gives the same records from the graph itself.
    records = commpare.reference_front(nx.karate_club_graph(), ("modularity", "conductance"),
                                       randomisations=2, population=12, generations=4,
                                       binary=binary, log=open(os.devnull, "w"))
    assert [f"{r} {i} {a:f} {b:f} {c}" for r, i, a, b, c in records] == \
        runs["new"].splitlines()[1:]


@pytest.mark.parametrize("names, ids", [
    (("conductance", "modularity"), (1, 8)),
    (("ModularityComplement", "17"), (8, 17)),
    (("interEdge", 17), (16, 17)),
])
def test_objectives_are_named_from_the_table(names, ids):
    graph = nx.karate_club_graph()
    assert commpare.evaluate(graph, "club", list(names)) == commpare.evaluate(graph, "club",
                                                                             list(ids))
    table = {row.id: row.name for row in commpare.objectives()}
    assert all(isinstance(n, int) or n.isdigit() or table[i].lower().startswith(n.lower())
               for n, i in zip(names, ids))
    result = commpare.run(graph, names, population=10, generations=2, seed=1, search="design")
    assert result.parameters["objectives"] == ids


@pytest.mark.parametrize("name, error, message", [
    ("c", ValueError, "ambiguous: it begins conductance, cutRatio, communityScoreComplement"),
    ("modularityness", ValueError, "no objective is named 'modularityness'"),
    (2.5, TypeError, "neither an id nor a name"),
])
def test_unknown_objective_names_are_refused(name, error, message):
    with pytest.raises(error, match=message):
        commpare.evaluate(nx.karate_club_graph(), "club", [name])


def test_run_tool_takes_objective_names(tmp_path, karate_gml):
    done = tool("run", karate_gml, "--out", tmp_path, "--objectives", "modularity",
                "conductance", *SHORT)
    assert done.returncode == 0, done.stderr
    document = json.loads((tmp_path / "karate.gml_8_1_result.json").read_text())
    assert (document["objectives"]["first"]["id"], document["objectives"]["second"]["id"]) == \
        (8, 1)


def test_version_exits_zero():
    done = tool("--version")
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"commpare {commpare.__version__}\n"


def test_counts_are_in_words():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        commpare.as_network([(1, 2), (2, 3), (2, 1), (1, 2), (3, 3)])
    assert [str(w.message) for w in caught] == ["1 self-loop dropped",
                                                "1 repeated edge dropped"]
    assert repr(commpare.as_network([(1, 2)])) == "Network(2 nodes, 1 edge)"


def canonical(member):
    return tuple(sorted(tuple(sorted(c)) for c in member.communities))


def test_selected_members_are_distinct_partitions():
    """The design search's max-modularity selection lists every member of highest Q, often
    one partition several times; `selected` holds each partition once."""
    repeated = 0
    for seed in range(1, 5):
        result = commpare.run(nx.karate_club_graph(), seed=seed, search="design",
                              generations=30)
        listed = json.loads(result.to_json())["selection"]["indices"]
        partitions = [canonical(m) for m in result.selected]
        assert len(set(partitions)) == len(partitions)
        assert {canonical(result.archive[i]) for i in listed} == set(partitions)
        repeated += len(listed) - len(partitions)
    assert repeated > 0, "no run listed a partition twice: the case is not exercised"


def test_the_front_rule_is_the_engines():
    for seed in (1, 2, 3):
        for search in ("design", "guided"):
            result = commpare.run(nx.karate_club_graph(), seed=seed, search=search,
                                  generations=15, population=30, weight=None)
            archive = json.loads(result.to_json())["archive"]
            engine = ([e["dominated"] for e in archive], [e["duplicateOf"] for e in archive])
            stripped = [{k: v for k, v in e.items() if k not in ("dominated", "duplicateOf")}
                        for e in archive]
            assert front_flags(stripped) == engine, (seed, search)


def test_a_python_run_does_not_echo_a_command_line(tmp_path):
    result = commpare.run(nx.karate_club_graph(), population=10, generations=2, seed=1)
    arguments = json.loads(result.to_json())["arguments"]
    assert "exitType" not in arguments and "networkCount" not in arguments
    # The command line's JSON keeps them.
    binary = commpare_binary()
    for name in ("karate.txt", "reference.txt"):
        (tmp_path / name).write_bytes((ROOT / "examples" / "karate" / name).read_bytes())
    subprocess.run([str(binary), "--quiet", "3", "10", "10", "2", "0.8", "0.2", "karate.txt",
                    "reference.txt", "1", "1", "1", "16", "17"], cwd=tmp_path, check=True,
                   capture_output=True, env=dict(os.environ, COMMPARE_SEED="1"))
    document = json.loads((tmp_path / "karate.txt_16_17_result.json").read_text())
    assert document["arguments"]["exitType"] == 3 and document["arguments"]["networkCount"] == 1


@pytest.mark.parametrize("name, arguments", [
    ("run", ["missing.gml", "--out", "out"]),
    ("convert", ["missing.gml", "--out", "out"]),
    ("plot", ["missing.json"]),
    ("explore", ["missing.json"]),
    ("reference-front", ["missing.gml", "--out", "reference.txt"]),
    ("benchmark", ["gn", "--zout", "6", "--out", "a-file/out"]),
])
def test_tools_name_themselves_in_their_errors(tmp_path, name, arguments):
    (tmp_path / "a-file").write_text("")
    done = tool(name, *arguments, cwd=tmp_path)
    assert done.returncode != 0
    assert done.stderr.splitlines()[-1].startswith(f"python3 -m commpare {name}: "), \
        done.stderr
