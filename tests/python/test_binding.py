"""commpare.run, evaluate and objectives: every graph input kind, selections, ground truths,
bad arguments, agreement with the command line, interruption."""

import json
import math
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import threading
import time

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import commpare  # noqa: E402

try:
    commpare.objectives()
except ImportError as error:  # the compiled module is not built
    pytest.skip(str(error), allow_module_level=True)

nx = pytest.importorskip("networkx")
np = pytest.importorskip("numpy")

KARATE = ROOT / "examples" / "karate"
SMALL = dict(archive_size=30, population=20, generations=10)


def karate():
    """Zachary's karate club as the command line's karate.txt holds it: without the edge
    weights that networkx gives it (which commpare would read by default)."""
    graph = nx.karate_club_graph()
    for _, _, data in graph.edges(data=True):
        data.pop("weight", None)
    return graph


def factions():
    graph = karate()
    return {node: graph.nodes[node]["club"] for node in graph}


def commpare_binary():
    path = pathlib.Path(os.environ.get("COMMPARE") or ROOT / "build" / "src" / "commpare")
    if not os.access(path, os.X_OK):
        pytest.skip(f"commpare is not built at {path}")
    return path


def check_speaks_in_caller_ids(result, nodes):
    for member in result.front:
        assert set(member.membership) == set(nodes)
        assert sorted(n for c in member.communities for n in c) == sorted(nodes)
        assert all(member.membership[n] == i for i, c in enumerate(member.communities)
                   for n in c)


def test_objective_table_lists_the_thirteen_ids():
    table = commpare.objectives()
    assert [row.id for row in table] == [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17]
    assert table[7].name == "modularityComplement" and table[7].better == "lower"
    # The very table the command line prints.
    printed = subprocess.run([str(commpare_binary()), "--objectives"], capture_output=True,
                             text=True, check=True).stdout.splitlines()[1:]
    assert ["\t".join(map(str, row)) for row in table] == printed


def one_way_karate_lines():
    return "".join(f"{u + 1} {v + 1}\n" for u, v in karate().edges)


# The same network, numbered the same way, in each input kind: the same seed gives the same
# front. (case, graph builder, its node ids)
SAME_NUMBERING = [
    ("networkx", lambda tmp: karate(), list(range(34))),
    ("igraph without names", lambda tmp: pytest.importorskip("igraph").Graph.Famous("Zachary"),
     list(range(34))),
    ("one-way integer edge pairs with a repeat and a self-loop",
     lambda tmp: [(u + 1, v + 1) for u, v in karate().edges] + [(1, 2), (5, 5)],
     list(range(1, 35))),
    ("numpy m x 2 array, each edge once", lambda tmp: np.array(list(karate().edges)),
     list(range(34))),
    ("numpy m x 3 array of weight 1, edges both ways",
     lambda tmp: np.array([(u, v, 1.0) for u, v in karate().edges] +
                          [(v, u, 1.0) for u, v in karate().edges]), list(range(34))),
    ("commpare network file", lambda tmp: str(KARATE / "karate.txt"), list(range(1, 35))),
    ("one-way edge list file with comments",
     lambda tmp: write(tmp / "edges.txt", "# karate, each edge once\n" + one_way_karate_lines()),
     list(range(1, 35))),
]


def write(path, text):
    path.write_text(text)
    return path


@pytest.mark.filterwarnings("ignore:1 (self-loops|repeated edges) dropped")
@pytest.mark.parametrize("make, nodes", [c[1:] for c in SAME_NUMBERING],
                         ids=[c[0] for c in SAME_NUMBERING])
def test_each_input_kind_gives_the_networkx_front(tmp_path, make, nodes):
    expected = commpare.run(karate(), seed=11, selection="archive", **SMALL)
    result = commpare.run(make(tmp_path), seed=11, selection="archive", **SMALL)
    assert [m.raw for m in result.archive] == [m.raw for m in expected.archive]
    check_speaks_in_caller_ids(result, nodes)


def test_string_ids_and_named_igraph_vertices_come_back_as_given(tmp_path):
    names = {node: f"member-{node}" for node in karate()}
    pairs = [(names[u], names[v]) for u, v in karate().edges]  # one way only
    igraph = pytest.importorskip("igraph")
    named = igraph.Graph.TupleList(pairs)
    gml = tmp_path / "karate.gml"
    nx.write_gml(nx.relabel_nodes(karate(), names), gml)
    for graph in (pairs, named, str(gml), nx.relabel_nodes(karate(), names)):
        result = commpare.run(graph, seed=3, selection="archive", **SMALL)
        check_speaks_in_caller_ids(result, list(names.values()))
        for member in result.front[:5]:
            assert commpare.evaluate(graph, member.membership, [16, 17]) == \
                dict(zip((16, 17), member.raw))


def test_evaluate_gives_the_runs_own_values_bit_for_bit():
    graph = karate()
    for first, second in [(16, 17), (8, 9), (1, 11)]:
        result = commpare.run(graph, (first, second), seed=5, selection="archive", **SMALL)
        for member in result.front:
            values = commpare.evaluate(graph, member.communities, [first, second, 8])
            assert (values[first], values[second]) == member.raw
            assert 1.0 - values[8] == member.Q


def test_evaluate_agrees_with_networkx_modularity_on_any_partition():
    graph = karate()
    communities = nx.community.louvain_communities(graph, seed=1)
    q = nx.community.modularity(graph, communities, weight=None)
    assert commpare.evaluate(graph, communities, 8)[8] == pytest.approx(1 - q, abs=1e-12)


def plain_nmi(truth, found):
    """NMI = 2 I / (H_A + H_B) from its definition, natural logarithms."""
    n = len(truth)
    a, b, joint = {}, {}, {}
    for node in truth:
        a[truth[node]] = a.get(truth[node], 0) + 1
        b[found[node]] = b.get(found[node], 0) + 1
        key = (truth[node], found[node])
        joint[key] = joint.get(key, 0) + 1
    h_a = -sum(x / n * math.log(x / n) for x in a.values())
    h_b = -sum(x / n * math.log(x / n) for x in b.values())
    i = sum(x / n * math.log(x * n / (a[s] * b[t])) for (s, t), x in joint.items())
    return 2 * i / (h_a + h_b)


def test_ground_truth_as_mapping_attribute_or_file_gives_the_same_nmi(tmp_path):
    truth = factions()
    truth_file = write(tmp_path / "truth.txt",
                       "".join(f"{node}\t{label.replace(' ', '_')}\n"
                               for node, label in truth.items()))
    results = [commpare.run(karate(), seed=9, ground_truth=given, selection="archive", **SMALL)
               for given in (truth, "club", str(truth_file))]
    nmis = [[m.NMI for m in result.archive] for result in results]
    assert nmis[0] == nmis[1] == nmis[2]
    for member in results[0].front:
        assert member.NMI == pytest.approx(plain_nmi(truth, member.membership), abs=1e-12)
    without = commpare.run(karate(), seed=9, selection="archive", **SMALL)
    assert all(m.NMI is None for m in without.front)


def test_each_selection_picks_what_it_says():
    graph = karate()
    points = [(0.1, 0.9), (0.5, 0.5), (0.9, 0.1)]
    archive = commpare.run(graph, seed=4, selection="archive", **SMALL)
    assert archive.selected == [] and archive.reported is None
    best_q = commpare.run(graph, seed=4, selection="max-modularity", **SMALL)
    top = max(m.Q for m in best_q.archive)
    assert best_q.selected and all(m.Q == top for m in best_q.selected)
    far = commpare.run(graph, seed=4, selection="max-distance", reference=points, **SMALL)
    assert far.reported is not None and far.reported in far.selected
    for member in far.selected:
        nearest = min(math.dist(member.rescaled, p) for p in points)
        assert member.distance == pytest.approx(nearest, abs=1e-12)
    assert far.reported.Q == max(m.Q for m in far.selected)
    assert far.report["CommNum"] == len(far.reported.communities)
    # The three runs share a seed, so the same search: the same archive.
    assert [m.raw for m in archive.archive] == [m.raw for m in far.archive]


@pytest.fixture(scope="module")
def generated_network(tmp_path_factory):
    """A 128-node benchmark graph (four planted groups) in commpare's format, with its
    community.txt, as the benchmark tool writes it."""
    folder = tmp_path_factory.mktemp("gn")
    subprocess.run([sys.executable, "-m", "commpare", "benchmark", "gn", "--zout", "4",
                    "--seed", "3", "--out", str(folder)], check=True, capture_output=True,
                   timeout=300, env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    return folder


# (case, network, search, objectives, sizes): the guided runs have room to stop on their own,
# so that the stop rule the two doors share decides where they end.
AGREEMENT = [
    ("karate, design search", "karate", "design", (16, 17), SMALL),
    ("karate, guided search, default stop", "karate", "guided", (16, 17),
     dict(archive_size=30, population=20, generations=300)),
    ("generated graph, guided search, default stop", "generated", "guided", (1, 8),
     dict(archive_size=30, population=20, generations=300)),
]


@pytest.mark.parametrize("network, search, objectives, sizes", [c[1:] for c in AGREEMENT],
                         ids=[c[0] for c in AGREEMENT])
def test_run_matches_the_command_line_bit_for_bit(tmp_path, monkeypatch, generated_network,
                                                  network, search, objectives, sizes):
    """commpare.run and the binary, given the same seed, settings and defaults (the stop rule
    too), write the same JSON document: the same archive, raw values and memberships."""
    if network == "karate":
        name, nodes = "karate.txt", 34
        files = [KARATE / "karate.txt", KARATE / "community.txt"]
    else:
        name, nodes = "network.txt", 128
        files = [generated_network / "network.txt", generated_network / "community.txt"]
    for path in files + [KARATE / "reference.txt"]:
        shutil.copy(path, tmp_path / path.name)
    first, second = objectives
    options = [] if search == "design" else ["--search", search]
    subprocess.run([str(commpare_binary()), *options, "1", str(sizes["archive_size"]),
                    str(sizes["population"]), str(sizes["generations"]), "0.8", "0.2", name,
                    "reference.txt", "0", "2", "1", str(first), str(second)], cwd=tmp_path,
                   check=True, capture_output=True, env=dict(os.environ, COMMPARE_SEED="7"))
    command_line = json.loads((tmp_path / f"{name}_{first}_{second}_result.json").read_text())
    monkeypatch.chdir(tmp_path)
    result = commpare.run(name, objectives, seed=7, reference="reference.txt",
                          ground_truth="community.txt", search=search,
                          selection="max-distance", **sizes)
    python = json.loads(result.to_json())
    if search == "guided":
        # Neither door was told when to stop: both stopped by the guided search's default.
        assert command_line["options"]["converge"] == result.parameters["converge"] == 3
        assert command_line["stop"]["reason"] == "converged"
        assert command_line["generationsRun"] < sizes["generations"]
    else:
        assert "stop" not in command_line and result.parameters["converge"] == 0
    # Python's document adds every member's membership, the node labels and where the
    # network was read from, and leaves out the command line's own echo.
    assert python["network"].pop("labels") == list(range(1, nodes + 1))
    assert python["network"].pop("source") == {
        "file": str(tmp_path / name), "format": "edgelist", "header": None,
        "weight": "weight"}
    for echoed in ("exitType", "networkCount"):
        assert echoed not in python["arguments"]
        assert command_line["arguments"].pop(echoed) == 1
    for mine, theirs in zip(python["archive"], command_line["archive"]):
        membership = mine.pop("membership")
        assert membership == [result.archive[mine["index"]].membership[v]
                              for v in range(1, nodes + 1)]
        assert theirs.pop("membership", membership) == membership
    assert python["archive"] == command_line["archive"]
    assert [m.raw for m in result.archive] == [tuple(m["raw"]) for m in command_line["archive"]]
    # The command line records the COMMPARE_SEED it read; here the seed came as an argument.
    assert command_line.pop("environment") == {"COMMPARE_SEED": "7"}
    del python["elapsedMs"], command_line["elapsedMs"], python["environment"]
    # The command line's JSON also records the results text written beside it.
    assert set(command_line.pop("resultsText")) == {"file", "bytes", "sha256"}
    assert python == command_line


# (case, arguments to run, exception, part of the message)
BAD_ARGUMENTS = [
    ("equal objectives", dict(objectives=(16, 16)), ValueError,
     "both objectives are 16: the two values of every candidate are equal, so the front is a "
     "single point; give two different ids"),
    ("objective outside the table", dict(objectives=(12, 17)), ValueError,
     "objective 12 names no objective; the ids are 1 to 11, 16 and 17"),
    ("objective as a float", dict(objectives=(16.0, 17)), TypeError,
     "objective 16.0 is neither an id nor a name"),
    ("objective by an unknown name", dict(objectives=("modularityness", 17)), ValueError,
     "no objective is named 'modularityness'"),
    ("one objective", dict(objectives=16), TypeError, "pair of objective ids"),
    ("population as text", dict(population="abc"), TypeError,
     "population 'abc' is not a whole number"),
    ("no generations", dict(generations=0), ValueError,
     "generations 0 lies outside 1 to 2147483647"),
    ("crossover above 1", dict(crossover=1.8), ValueError,
     "crossover 1.8 lies outside 0 to 1; a rate is a probability from 0 to 1"),
    ("unknown selection", dict(selection="best"), ValueError,
     "selection 'best' selects nothing; use 'archive'"),
    ("unknown search", dict(search="fast"), ValueError,
     "search: expected design or guided, got 'fast'"),
    ("negative seed", dict(seed=-1), ValueError,
     "seed: expected a decimal number from 0 to 4294967295, got '-1'"),
    ("seed beyond 32 bits", dict(seed=2**32), ValueError, "got '4294967296'"),
    ("no threads", dict(threads=0), ValueError,
     "threads: expected a whole number of threads from 1 to 1024, got '0'"),
    ("archive that holds nothing", dict(archive_size=0), ValueError, "archive"),
    ("missing reference file", dict(reference="/nonexistent/reference.txt"), ValueError,
     "/nonexistent/reference.txt: cannot open the reference file"),
    ("reference point not a pair", dict(reference=[(0.1,)]), TypeError, "not a pair"),
    ("truth missing a node", dict(ground_truth={0: 1, 1: 2}), ValueError,
     "the ground truth should give one label to each node, but 32 are missing (for example "
     "node 2)"),
    ("truth naming a stranger", dict(ground_truth={**factions(), "x": 1}), ValueError,
     "names 1 node that is not in the graph"),
    ("truth neither attribute nor file", dict(ground_truth="team"), ValueError,
     "neither a node attribute nor a file"),
    ("truth of the wrong type", dict(ground_truth=3), TypeError, "ground_truth must be"),
]


@pytest.mark.parametrize("arguments, kind, message", [c[1:] for c in BAD_ARGUMENTS],
                         ids=[c[0] for c in BAD_ARGUMENTS])
def test_bad_arguments_raise_with_a_clear_message(arguments, kind, message):
    with pytest.raises(kind) as error:
        commpare.run(karate(), **{**SMALL, **arguments})
    assert message in str(error.value)


# (case, the binary's options and arguments 2 .. 13 changed, Python's keywords, the
# environment of both, how the binary names the value where Python names its keyword).
# Each door words the same mistake with the request layer's text; the binary adds its
# "commpare: " prefix and, for an option's value, a pointer to its usage text.
SAME_MISTAKES = [
    ("threads 0", (["--threads", "0"], {}), dict(threads=0), {}, ("--threads", "threads")),
    ("threads above the limit", (["--threads", "1025"], {}), dict(threads=1025), {},
     ("--threads", "threads")),
    ("COMMPARE_THREADS 0", ([], {}), {}, {"COMMPARE_THREADS": "0"}, None),
    ("COMMPARE_SEED out of range", ([], {}), {}, {"COMMPARE_SEED": "4294967296"}, None),
    ("seed below 0", ([], {}), dict(seed=-1), {"COMMPARE_SEED": "-1"},
     ("COMMPARE_SEED", "seed")),
    ("unknown search kind", (["--search", "fast"], {}), dict(search="fast"), {},
     ("--search", "search")),
    ("unknown objective id", ([], {12: "12"}), dict(objectives=(12, 17)), {}, None),
    ("archive that holds nothing", ([], {2: "0"}), dict(archive_size=0), {}, None),
    ("stable rule without a profile", (["--select", "stable"], {12: "8"}),
     dict(objectives=(8, 17), selection="stable"), {}, None),
    ("crossover above 1", (["--strict"], {5: "1.5"}), dict(crossover=1.5), {},
     ("error (--strict): argument 5 (crossoverRate)", "crossover")),
]


@pytest.mark.parametrize("binary, keywords, environment, names",
                         [c[1:] for c in SAME_MISTAKES], ids=[c[0] for c in SAME_MISTAKES])
def test_both_doors_word_the_same_mistake_alike(tmp_path, monkeypatch, binary, keywords,
                                                environment, names):
    options, changed = binary
    arguments = ["1", "30", "20", "10", "0.8", "0.2", str(KARATE / "karate.txt"),
                 str(tmp_path / "reference.txt"), "1", "1", "1", "16", "17"]
    for position, text in changed.items():
        arguments[position - 1] = text
    (tmp_path / "reference.txt").write_text("")
    printed = subprocess.run([str(commpare_binary()), "--quiet", *options, *arguments],
                             capture_output=True, text=True, cwd=tmp_path,
                             env={**os.environ, "COMMPARE_SEED": "1", **environment})
    assert printed.returncode != 0
    line = printed.stderr.strip().splitlines()[-1]
    assert line.startswith("commpare: ")
    line = line.removeprefix("commpare: ").removesuffix(" (see commpare --help)")
    if names is not None:
        binary_name, keyword = names
        assert line.startswith(binary_name + " ") or line.startswith(binary_name + ":")
        line = keyword + line.removeprefix(binary_name)
    # Without --strict the binary runs on after a rate outside 0 to 1, and says how.
    line = line.replace("the run compares draws in [0, 1] against it as given; ", "")
    for name, value in {"COMMPARE_SEED": "1", **environment}.items():
        monkeypatch.setenv(name, value)
    with pytest.raises(ValueError) as error:
        commpare.run(karate(), **{**SMALL, "search": "design", **keywords})
    assert str(error.value) == line


@pytest.mark.parametrize("graph, partition, kind, message", [
    (42, {}, TypeError, "graph must be a networkx graph"),
    ([(1, 2), (3,)], {1: 0, 2: 0}, TypeError, "edge 1 ((3,)) is not a pair"),
    ([(1, 1)], {1: 0}, ValueError, "no edge between two distinct nodes"),
    ([(1, 2), (2, 3)], {1: 0, 2: 0}, ValueError, "gives no community to 1 node "),
    ([(1, 2), (2, 3)], {1: 0, 2: 0, 3: 0, 4: 1}, ValueError, "names 4, which is not a node"),
    ("/nonexistent/net.txt", {}, ValueError, "/nonexistent/net.txt: cannot read"),
], ids=["not a graph", "not a pair", "only a self-loop", "node without community",
        "unknown node", "missing file"])
def test_evaluate_refuses_what_it_cannot_score(graph, partition, kind, message):
    with pytest.raises(kind) as error:
        commpare.evaluate(graph, partition, [8])
    assert message in str(error.value)


def test_self_loops_and_repeats_are_dropped_with_a_warning():
    # Without weights (weight=None) a repeated edge is one link; with them parallel edges
    # add up (test_weights.py).
    graph = nx.MultiGraph(karate())
    graph.add_edges_from([(0, 1), (0, 1), (5, 5)])
    with pytest.warns(UserWarning) as said:
        result = commpare.run(graph, seed=2, selection="archive", weight=None, **SMALL)
    assert [str(w.message) for w in said] == ["1 self-loop dropped", "2 repeated edges dropped"]
    plain = commpare.run(karate(), seed=2, selection="archive", weight=None, **SMALL)
    assert [m.raw for m in result.front] == [m.raw for m in plain.front]


def test_warnings_of_the_command_line_come_as_python_warnings():
    with pytest.warns(UserWarning) as said:
        commpare.run(karate(), seed=1, selection="max-distance", reference=[], **SMALL)
    assert [str(w.message) for w in said] == [
        "reference: no reference record; every distance is measured from the default 10000, "
        "so the selection cannot tell members apart"]


def test_run_prints_nothing_and_reports_progress_once_per_generation(capfd, recwarn):
    calls = []
    result = commpare.run(karate(), seed=1,
                          progress=lambda done, total: calls.append((done, total)),
                          selection="max-modularity", **SMALL)
    # The total is the cap; a run that converges earlier reports each generation it ran.
    assert calls == [(g, 10) for g in range(1, result.stop["generations"] + 1)]
    captured = capfd.readouterr()
    assert captured.out == "" and captured.err == "" and len(recwarn) == 0


def test_an_exception_in_the_progress_callback_stops_the_run():
    def fail(done, total):
        if done == 3:
            raise RuntimeError("stop here")

    with pytest.raises(RuntimeError, match="stop here"):
        commpare.run(karate(), seed=1, progress=fail, **SMALL)


def test_ctrl_c_raises_keyboard_interrupt_within_a_generation():
    done = []
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))

    def progress(generation, total):
        if not done:
            timer.start()  # the signal comes while the run is under way
        done.append(generation)

    start = time.monotonic()
    try:
        with pytest.raises(KeyboardInterrupt):
            # converge=0: the run must not stop on its own before the signal comes.
            commpare.run(karate(), seed=1, archive_size=30, population=20, generations=10**7,
                         selection="archive", progress=progress, converge=0)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 30
    # Stopped after the generation in which the signal came, not at the end.
    assert 1 < len(done) < 10**7


def test_the_run_releases_the_gil():
    finished = threading.Event()

    def search():
        commpare.run(karate(), seed=1, archive_size=30, population=50, generations=400,
                     selection="archive")
        finished.set()

    worker = threading.Thread(target=search)
    worker.start()
    spins = 0
    while worker.is_alive():
        spins += 1
    worker.join()
    assert finished.is_set()
    # Were the GIL held for the whole run, this loop would barely have turned.
    assert spins > 1000


def test_run_subcommand_writes_json_and_communities_in_the_original_labels(tmp_path):
    names = {node: f"m{node}" for node in karate()}
    graph = nx.relabel_nodes(karate(), names)
    nx.write_graphml(graph, tmp_path / "club.graphml")
    command = ["/usr/bin/python3", "-m", "commpare", "run", str(tmp_path / "club.graphml"),
               "--objectives", "8", "1", "--truth", "club", "--out", str(tmp_path / "out"),
               "--seed", "6", "--population", "20", "--generations", "10",
               "--selection", "max-distance"]
    environment = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    done = subprocess.run(command, capture_output=True, text=True, env=environment)
    assert done.returncode == 0, done.stderr
    document = json.loads((tmp_path / "out" / "club.graphml_8_1_result.json").read_text())
    rows = (tmp_path / "out" / "club.graphml_8_1_communities.tsv").read_text().splitlines()
    assert rows[0] == "node\tcommunity"
    written = dict(row.split("\t") for row in rows[1:])
    assert set(written) == set(names.values())
    # The answer is the reported member; its communities come back in node labels.
    first = document["reported"]["index"]
    with pytest.warns(UserWarning, match="no reference record"):
        expected = commpare.run(str(tmp_path / "club.graphml"), (8, 1), seed=6, population=20,
                                generations=10, ground_truth="club", selection="max-distance")
    assert {n: int(c) for n, c in written.items()} == expected.archive[first].membership
    assert document["archive"][first]["NMI"] == expected.archive[first].NMI
    # The JSON names the GraphML file, which plot reads to draw the communities.
    drawn = subprocess.run(["/usr/bin/python3", "-m", "commpare", "plot",
                            str(tmp_path / "out" / "club.graphml_8_1_result.json"), "--network",
                            str(tmp_path / "club.graphml")], capture_output=True, text=True,
                           env=environment)
    assert drawn.returncode == 0 and drawn.stderr == ""
    for picture in ("front", "network"):
        assert (tmp_path / "out" / f"club.graphml_8_1_result_{picture}.png").stat().st_size > 0
    bad = subprocess.run(command[:-2] + ["--truth", "team"], capture_output=True, text=True,
                         env=environment)
    assert bad.returncode == 1
    assert bad.stderr == ("python3 -m commpare run: error: ground truth 'team' is neither a "
                          "node attribute nor a file\n")


def test_run_subcommand_names_each_pairs_communities_as_it_names_the_pairs_json(tmp_path):
    from commpare.tools import run as run_command

    network = tmp_path / "karate.gml"
    nx.write_gml(karate(), network)
    pairs = (("16", "17"), ("8", "1"))
    for first, second in pairs:
        code = run_command.main([str(network), "--out", str(tmp_path / "out"), "--objectives",
                                 first, second, "--seed", "4", "--population", "20",
                                 "--generations", "5"])
        assert code == 0
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == [
        "karate.gml_16_17_communities.tsv", "karate.gml_16_17_result.json",
        "karate.gml_8_1_communities.tsv", "karate.gml_8_1_result.json"]
    # each pair's communities are its own answer, beside its own JSON
    for first, second in pairs:
        loaded = commpare.load(tmp_path / "out" / f"karate.gml_{first}_{second}_result.json")
        rows = (tmp_path / "out" / f"karate.gml_{first}_{second}_communities.tsv").read_text()
        assert {int(n): int(c) for n, c in (row.split("\t") for row in
                                            rows.splitlines()[1:])} == \
            loaded.selected[0].membership


def test_run_subcommand_takes_converge_with_zero_for_off(tmp_path, capsys):
    from commpare.tools import run as run_command

    network = tmp_path / "karate.gml"
    nx.write_gml(karate(), network)

    def document(*options):
        out = tmp_path / "-".join(options or ("default",))
        code = run_command.main([str(network), "--out", str(out), "--seed", "4",
                                 "--population", "20", "--generations", "40", *options])
        assert code == 0
        return json.loads((out / "karate.gml_16_17_result.json").read_text())

    default, two, off = document(), document("--converge", "2"), document("--converge", "0")
    assert default["options"]["converge"] == 3 and "stop" in default
    assert two["options"]["converge"] == 2 and two["stop"]["quietGenerations"] <= 2
    # off: every generation runs, and the JSON says nothing of stopping
    assert "converge" not in off["options"] and "stop" not in off
    assert off["generationsRun"] == 40
    for bad in ("-1", "x"):
        with pytest.raises(SystemExit):
            run_command.main([str(network), "--out", str(tmp_path / "bad"), "--converge", bad])
        assert "--converge: '" + bad + "' is not a whole number of generations (0 is off)" in \
            capsys.readouterr().err
