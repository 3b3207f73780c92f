"""What a scientist's own graph gets from commpare.run: a good answer by default, an honest
front, results that travel (communities, dataframes, JSON that loads back)."""

import json
import pathlib
import sys
import warnings

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import commpare  # noqa: E402

try:
    commpare.objectives()
except ImportError as error:  # the compiled module is not built
    pytest.skip(str(error), allow_module_level=True)

nx = pytest.importorskip("networkx")

from commpare.tools.benchmark import GN_DEGREE, gn_graph  # noqa: E402


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_default_run_finds_planted_groups_at_mixing_three_tenths_without_a_warning(seed):
    graph, truth = gn_graph(0.3 * GN_DEGREE, seed)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        result = commpare.run(graph, ground_truth=dict(zip(graph, truth)), seed=seed)
    assert result.parameters["search"] == "guided"
    assert result.parameters["selection"] == "max-modularity"
    answer = result.selected[0]
    assert answer.Q == max(m.Q for m in result.archive)
    assert answer.NMI >= 0.9


def karate():
    """Zachary's karate club as the command line's karate.txt holds it: without the edge
    weights that networkx gives it (which commpare would read by default)."""
    graph = nx.karate_club_graph()
    for _, _, data in graph.edges(data=True):
        data.pop("weight", None)
    return graph


@pytest.fixture(scope="module")
def karate_run():
    return commpare.run(karate(), ground_truth="club", seed=5, search="design",
                        selection="archive", population=40, generations=30)


def weakly_dominates(a, b):
    return a.raw[0] <= b.raw[0] and a.raw[1] <= b.raw[1]


def test_front_holds_one_member_per_distinct_undominated_partition(karate_run):
    archive, front = karate_run.archive, karate_run.front
    assert len(archive) == 100, "the design's archive keeps its whole size"
    partitions = [frozenset(frozenset(c) for c in m.communities) for m in archive]
    assert len(set(partitions)) < len(archive) and len(front) < len(set(partitions)), \
        "this run has duplicates and dominated partitions for the front to leave out"
    assert len({partitions[m.index] for m in front}) == len(front)
    assert [m.index for m in front] == sorted(m.index for m in front)
    for member in archive:
        first = partitions.index(partitions[member.index])
        assert member.duplicate_of == (None if first == member.index else first)
        others = [o for o in archive if partitions[o.index] != partitions[member.index]]
        # Of two partitions with equal values the earlier stays.
        beaten = any(weakly_dominates(o, member) and (o.raw != member.raw or o.index < first)
                     for o in others)
        assert member.dominated == beaten, member
        assert (member in front) == (not beaten and member.duplicate_of is None)


def test_members_read_their_membership_only_when_asked(karate_run, monkeypatch):
    result = commpare.run(karate(), seed=5, population=20, generations=5)
    source = result.archive[0]._source
    reads = []
    original = source.membership
    monkeypatch.setattr(source, "membership", lambda i: reads.append(i) or original(i))
    assert reads == [] and all(m._membership is None for m in result.archive)
    member = result.archive[3]
    assert isinstance(member.communities, list) and all(isinstance(c, set)
                                                        for c in member.communities)
    assert set().union(*member.communities) == set(karate())
    assert member.membership == {v: i for i, c in enumerate(member.communities) for v in c}
    assert nx.community.modularity(karate(), member.communities, weight=None) == \
        pytest.approx(member.Q, abs=1e-12)
    member.membership, member.communities
    assert reads == [3, 3], "each view is made once"


def test_json_saved_from_python_loads_back_with_every_membership(karate_run, tmp_path):
    names = {v: f"n{v}" for v in karate()}
    names[0] = ("tuple", 0)
    result = commpare.run(nx.relabel_nodes(karate(), names), ground_truth="club", seed=8,
                          population=20, generations=10)
    path = tmp_path / "run.json"
    path.write_text(result.to_json())
    loaded = commpare.load(path)
    assert loaded.nodes == result.nodes
    assert [m.index for m in loaded.front] == [m.index for m in result.front]
    assert [m.index for m in loaded.selected] == [m.index for m in result.selected]
    for mine, theirs in zip(result.archive, loaded.archive):
        assert (theirs.raw, theirs.rescaled, theirs.Q, theirs.NMI, theirs.dominated,
                theirs.duplicate_of) == (mine.raw, mine.rescaled, mine.Q, mine.NMI,
                                         mine.dominated, mine.duplicate_of)
        assert theirs.membership == mine.membership
        assert theirs.communities == mine.communities
    assert loaded.parameters["search"] == "guided"
    assert loaded.parameters["selection"] == "max-modularity"
    assert loaded.seed == result.seed and loaded.pearson == result.pearson


def test_node_ids_come_back_from_json_as_they_went_in(tmp_path):
    """Every id JSON can hold comes back equal and of its kind: whole numbers past 2^53 and
    past 64 bits, numpy numbers, floats that are not finite, tuples, and a frozenset beside
    the text that prints like it. An id that cannot come back is refused by to_json."""
    np = pytest.importorskip("numpy")
    ids = [2**53 + 1, 2**64 - 1, -2**63, 2**70, -2**70, np.int64(7), np.float64(0.1), 2.5,
           float("inf"), "x", ("tuple", 1), frozenset(), "frozenset()", frozenset({1, "a"}),
           (frozenset({3}), 2**80)]
    graph = nx.cycle_graph(len(ids))
    graph = nx.relabel_nodes(graph, dict(enumerate(ids)))
    result = commpare.run(graph, seed=1, population=6, generations=1)
    loaded = commpare.load(_written(tmp_path, result.to_json()))
    assert loaded.nodes == result.nodes
    assert [type(node) for node in loaded.nodes] == [
        int, int, int, int, int, int, float, float, float, str, tuple, frozenset, str,
        frozenset, tuple]
    assert loaded.selected[0].membership == result.selected[0].membership

    class Opaque:
        def __repr__(self):
            return "Opaque()"

    odd = nx.relabel_nodes(nx.cycle_graph(4), {0: Opaque()})
    result = commpare.run(odd, seed=1, population=6, generations=1)
    with pytest.raises(ValueError, match=r"node Opaque\(\) of type Opaque cannot be written to "
                                         r"JSON and read back"):
        result.to_json()


def _written(folder, text):
    path = folder / "run.json"
    path.write_text(text)
    return path


def test_command_line_json_loads_with_nodes_one_to_n(tmp_path):
    import os
    import shutil
    import subprocess

    binary = pathlib.Path(os.environ.get("COMMPARE") or ROOT / "build" / "src" / "commpare")
    if not os.access(binary, os.X_OK):
        pytest.skip(f"commpare is not built at {binary}")
    for name in ("karate.txt", "reference.txt"):
        shutil.copy(ROOT / "examples" / "karate" / name, tmp_path / name)
    subprocess.run([str(binary), "1", "30", "20", "10", "0.8", "0.2", "karate.txt",
                    "reference.txt", "1", "2", "1", "16", "17"], cwd=tmp_path, check=True,
                   capture_output=True, env=dict(os.environ, COMMPARE_SEED="4"))
    document = json.loads((tmp_path / "karate.txt_16_17_result.json").read_text())
    loaded = commpare.load(tmp_path / "karate.txt_16_17_result.json")
    assert loaded.nodes == list(range(1, 35))
    assert [m.dominated for m in loaded.archive] == [e["dominated"] for e in document["archive"]]
    reported = loaded.reported
    assert reported.index == document["reported"]["index"]
    assert reported.membership == dict(zip(range(1, 35), document["reported"]["membership"]))
    assert reported.distance == document["reported"]["distance"]
    others = [m for m in loaded.archive if m is not reported]
    with pytest.raises(ValueError, match="holds no membership"):
        others[0].membership
    # A document from before the flags: the same flags from the values.
    for entry in document["archive"]:
        del entry["dominated"], entry["duplicateOf"]
    (tmp_path / "old.json").write_text(json.dumps(document))
    old = commpare.load(tmp_path / "old.json")
    assert [(m.dominated, m.duplicate_of) for m in old.archive] == \
        [(m.dominated, m.duplicate_of) for m in loaded.archive]


@pytest.mark.parametrize("content, message", [("{ no", "not valid JSON"),
                                              ('{"seed": 1}', "not a commpare run's JSON")])
def test_load_refuses_what_is_not_a_run(tmp_path, content, message):
    (tmp_path / "x.json").write_text(content)
    with pytest.raises(ValueError, match=message):
        commpare.load(tmp_path / "x.json")
    with pytest.raises(ValueError, match="cannot read"):
        commpare.load(tmp_path / "missing.json")


def test_dataframe_has_one_row_per_member(karate_run):
    pytest.importorskip("pandas")
    frame = karate_run.to_dataframe()
    assert list(frame.index) == [m.index for m in karate_run.archive]
    assert list(frame.columns) == ["raw_first", "raw_second", "rescaled_first", "rescaled_second",
                                   "Q", "NMI", "communities", "dominated", "duplicateOf"]
    for member, (_, row) in zip(karate_run.archive, frame.iterrows()):
        assert (row.raw_first, row.raw_second) == member.raw
        assert (row.Q, row.NMI, row.communities) == (member.Q, member.NMI,
                                                     member.community_count)
        assert bool(row.dominated) == member.dominated
        assert (None if pd_missing(row.duplicateOf) else row.duplicateOf) == member.duplicate_of
    assert (~frame.dominated & frame.duplicateOf.isna()).sum() == len(karate_run.front)


def pd_missing(value):
    import pandas

    return pandas.isna(value)


def test_to_igraph_gives_a_vertex_clustering_of_the_named_graph():
    igraph = pytest.importorskip("igraph")
    graph = igraph.Graph.Famous("Zachary")
    graph.vs["name"] = [f"v{i}" for i in range(graph.vcount())]
    result = commpare.run(graph, seed=3, population=20, generations=10)
    member = result.selected[0]
    clustering = member.to_igraph(graph)
    assert isinstance(clustering, igraph.VertexClustering)
    assert clustering.membership == [member.membership[name] for name in graph.vs["name"]]
    assert clustering.modularity == pytest.approx(member.Q, abs=1e-12)
    with pytest.raises(ValueError, match="does not have the run's nodes"):
        member.to_igraph(igraph.Graph.Ring(5))


def test_progress_true_draws_a_bar_on_standard_error(capsys):
    pytest.importorskip("tqdm")
    commpare.run(karate(), seed=2, population=10, generations=7, progress=True, converge=0)
    err = capsys.readouterr().err
    assert "7/7" in err and "generation" in err
    # A run that converges first ends its bar full at the generations it ran.
    result = commpare.run(karate(), seed=2, population=10, generations=50, progress=True)
    err = capsys.readouterr().err
    ran = result.stop["generations"]
    assert result.stop["reason"] == "converged" and ran < 50
    assert f"{ran}/{ran}" in err and "converged" in err
    # A request refused before the run draws no bar.
    with pytest.raises(ValueError, match="threads: expected"):
        commpare.run(karate(), seed=2, population=10, generations=7, progress=True, threads=0)
    assert capsys.readouterr().err == ""


# (case, first line, extra arguments, whether it becomes an edge, the note on stderr)
FIRST_LINES = [
    ("header row named by its columns", "Source,Target,Weight", [], False, None),
    ("header row given by --header", "left right", ["--header"], False, None),
    ("first line of words read as an edge", "left right", [], True,
     "the first line ('left right') was read as an edge; give --header if it names the "
     "columns"),
]


@pytest.mark.parametrize("first, extra, edge, note", [c[1:] for c in FIRST_LINES],
                         ids=[c[0] for c in FIRST_LINES])
def test_run_subcommand_reads_a_header_row_or_notes_the_first_line(tmp_path, first, extra,
                                                                  edge, note):
    import os
    import subprocess

    lines = [first] + [f"{u},{v}" for u, v in karate().edges]
    (tmp_path / "club.csv").write_text("\n".join(lines) + "\n")
    done = subprocess.run(["/usr/bin/python3", "-m", "commpare", "run", str(tmp_path / "club.csv"),
                           "--out", str(tmp_path / "out"), "--seed", "1", "--population", "10",
                           "--generations", "3", *extra], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    assert done.returncode == 0, done.stderr
    loaded = commpare.load(tmp_path / "out" / "club.csv_16_17_result.json")
    words = first.replace(",", " ").split()[:2]
    # With two words among them the node ids stay texts.
    expected = [str(v) for v in range(34)] + words if edge else list(range(34))
    assert sorted(loaded.nodes, key=str) == sorted(expected, key=str)
    # Beside the line on the weights, a note on the first line or none.
    notes = [line for line in done.stderr.splitlines()
             if line.startswith("note:") and ": read with" not in line]
    assert notes == ([f"note: {tmp_path / 'club.csv'}:1: {note}"] if note else [])


def test_default_guided_run_stops_once_its_front_stops_moving_and_says_why(tmp_path):
    graph = nx.les_miserables_graph()
    result = commpare.run(graph, seed=5, generations=400)
    assert result.parameters["converge"] == 3
    assert result.stop == {"reason": "converged", "generations": result.generations_run,
                           "quiet_generations": 3}
    assert result.generations_run < 400
    path = tmp_path / "run.json"
    path.write_text(result.to_json())
    assert commpare.load(path).stop == result.stop
    capped = commpare.run(graph, seed=5, generations=2, converge=50)
    assert capped.stop["reason"] == "generation cap" and capped.generations_run == 2
    for kwargs in ({"search": "design"}, {"converge": 0}):
        every = commpare.run(graph, seed=5, generations=3, **kwargs)
        assert every.stop is None and every.generations_run == 3
        assert "stop" not in json.loads(every.to_json())
    with pytest.raises(ValueError, match="converge"):
        commpare.run(graph, converge=-1)
