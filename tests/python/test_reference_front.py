"""python3 -m commpare reference-front: degree-preserving randomisations, the reference file it writes, its errors."""

import json
import math
import os
import pathlib
import re

import pytest

from conftest import edge_set, read_valid_network

from commpare import reference  # noqa: E402
from commpare.network_files import read_network  # noqa: E402
from commpare.tools import reference_front  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
KARATE = ROOT / "examples" / "karate" / "karate.txt"
RECORD = re.compile(r"(\d+) (\d+) (-?\d+\.\d{6}) (-?\d+\.\d{6}) (\d+)\Z")
# Small enough for a second per run, large enough for fronts of several points.
TINY = ["--population", 20, "--generations", 10, "--archive-size", 30]


def commpare_binary():
    path = pathlib.Path(os.environ.get("COMMPARE_BINARY") or ROOT / "build" / "src" / "commpare")
    if not os.access(path, os.X_OK):
        pytest.skip(f"commpare is not built at {path} (build it, or set COMMPARE_BINARY)")
    return path.resolve()


def karate_graph():
    return reference.network_graph(read_network(KARATE))


def degrees(graph):
    return {node: graph.degree(node) for node in graph.nodes}


def ring_of_cliques():
    """Four 5-cliques joined in a ring: dense groups that swaps should dissolve."""
    import networkx as nx

    graph = nx.ring_of_cliques(4, 5)
    return nx.relabel_nodes(graph, {node: node + 1 for node in graph.nodes})


@pytest.mark.parametrize("name", ["karate", "ring of cliques"])
def test_randomisation_keeps_every_degree_and_rewires_the_edges(name):
    graph = karate_graph() if name == "karate" else ring_of_cliques()
    original = set(map(frozenset, graph.edges))
    for seed in (1, 2, 3):
        shuffled = reference.randomise(graph, seed)
        assert degrees(shuffled) == degrees(graph), f"seed {seed}"
        assert shuffled.number_of_edges() == graph.number_of_edges()
        assert not any(u == v for u, v in shuffled.edges), f"seed {seed}: self-loop"
        kept = len(original & set(map(frozenset, shuffled.edges)))
        # Ten swaps per edge leave only a small share of the edges in place.
        assert kept < 0.5 * len(original), f"seed {seed}: {kept} of {len(original)} edges kept"
    # The input graph itself is left alone.
    assert set(map(frozenset, graph.edges)) == original


def test_randomisation_is_fixed_by_its_seed():
    graph = karate_graph()
    first = sorted(map(sorted, reference.randomise(graph, 7).edges))
    again = sorted(map(sorted, reference.randomise(graph, 7).edges))
    other = sorted(map(sorted, reference.randomise(graph, 8).edges))
    assert first == again
    assert first != other


def test_randomised_network_is_written_in_the_network_format(tmp_path):
    shuffled = reference.randomise(karate_graph(), 11)
    path = tmp_path / "network.txt"
    path.write_text(reference.graph_text(shuffled))
    adjacency = read_valid_network(path)
    assert len(adjacency) == 34
    assert edge_set(adjacency) == {tuple(sorted(edge)) for edge in shuffled.edges}
    # Read back, the file gives the same graph.
    again = reference.network_graph(read_network(path))
    assert set(map(frozenset, again.edges)) == set(map(frozenset, shuffled.edges))


@pytest.mark.parametrize("text, message", [
    ("1\t2\n2\n", "network.txt:2: expected two node labels separated by white space or a comma, "
     "found '2'"),
    ("1\t2\t1\n2\t3\n", "network.txt:2: no weight where the first edge has one; give every "
     "edge its weight, or read without weights"),
    ("1\t1\n\n", "network.txt: holds no edge between two distinct nodes"),
])
def test_unreadable_network_is_named_with_its_line(tmp_path, text, message):
    path = tmp_path / "network.txt"
    path.write_text(text)
    with pytest.raises(reference.FormatError) as error:
        reference.network_graph(read_network(path, weight="weight"))
    assert str(error.value) == f"{path.parent}/{message}"


def test_records_keep_finite_points_in_archive_order():
    document = {"archive": [
        {"index": 0, "rescaled": [0.25, 1.0], "communities": 3},
        {"index": 1, "rescaled": [None, 0.5], "communities": 4},
        {"index": 2, "rescaled": [1.0, 0.0], "communities": 34},
        {"index": 3, "rescaled": [0.125, None], "communities": 1},
    ]}
    records, skipped = reference.front_records(4, document)
    assert records == [(4, 0, 0.25, 1.0, 3), (4, 2, 1.0, 0.0, 34)]
    assert skipped == 2
    assert reference.reference_text(records).splitlines() == [
        "randomisation archive first second communities",
        "4 0 0.250000 1.000000 3",
        "4 2 1.000000 0.000000 34",
    ]


def test_derived_seeds_are_32_bit_and_differ_by_every_part():
    seeds = {reference.derived_seed(seed, r, purpose)
             for seed in (1, 2) for r in (1, 2, 3) for purpose in ("swap", "run")}
    assert len(seeds) == 12
    assert all(0 <= s <= 4294967295 for s in seeds)


@pytest.fixture(scope="module")
def built_front(tmp_path_factory):
    """Two randomisations of the karate club, objectives 16 and 17, built twice with one seed."""
    binary = commpare_binary()
    folder = tmp_path_factory.mktemp("front")
    outcomes = []
    for name in ("reference.txt", "again.txt"):
        work = folder / f"work-{name}"
        code = reference_front.main([str(a) for a in [
            KARATE, 16, 17, "--out", folder / name, "--commpare", binary, "--randomisations",
            2, "--seed", 5, "--work", work] + TINY])
        outcomes.append(code)
    return binary, folder, outcomes


def test_reference_file_lists_every_randomised_front(built_front):
    _, folder, outcomes = built_front
    assert outcomes == [0, 0]
    lines = (folder / "reference.txt").read_text().splitlines()
    assert lines[0] == "randomisation archive first second communities"
    expected = []
    for r in (1, 2):
        run = folder / "work-reference.txt" / f"randomisation_{r}"
        document = json.loads((run / "network.txt_16_17_result.json").read_text())
        assert document["arguments"]["selectionType"] == 0
        assert document["arguments"]["measureType"] == 1
        assert document["arguments"]["populationSize"] == 20
        assert len(document["archive"]) > 1
        for member in document["archive"]:
            first, second = member["rescaled"]
            expected.append(f"{r} {member['index']} {first:.6f} {second:.6f} "
                            f"{member['communities']}")
    assert lines[1:] == expected
    assert all(RECORD.match(line) for line in lines[1:])


def test_each_run_works_on_a_randomisation_with_its_own_seed(built_front):
    _, folder, _ = built_front
    karate = read_valid_network(KARATE)
    seeds = set()
    for r in (1, 2):
        run = folder / "work-reference.txt" / f"randomisation_{r}"
        adjacency = read_valid_network(run / "network.txt")
        assert {n: len(v) for n, v in adjacency.items()} == {n: len(v) for n, v in karate.items()}
        assert edge_set(adjacency) != edge_set(karate)
        assert (run / "reference.txt").read_text() == \
            "randomisation archive first second communities\n"
        seed = re.search(r"^seed: (\d+)$", (run / "stderr.txt").read_text(), re.M)
        document = json.loads((run / "network.txt_16_17_result.json").read_text())
        assert seed and int(seed.group(1)) == document["seed"]
        seeds.add(document["seed"])
    assert len(seeds) == 2


def test_same_seed_writes_the_same_reference_file(built_front):
    _, folder, _ = built_front
    assert (folder / "reference.txt").read_bytes() == (folder / "again.txt").read_bytes()


def test_commpare_measures_distances_from_the_written_points(built_front, tmp_path):
    """A maximum-distance run on the file reports the distance to its nearest point."""
    import subprocess

    binary, folder, _ = built_front
    (tmp_path / "karate.txt").write_text(KARATE.read_text())
    (tmp_path / "reference.txt").write_text((folder / "reference.txt").read_text())
    subprocess.run([str(binary), "1", "30", "20", "10", "0.8", "0.2", "karate.txt",
                    "reference.txt", "1", "2", "1", "16", "17"], cwd=tmp_path, check=True,
                   capture_output=True, env=dict(os.environ, COMMPARE_SEED="3"))
    document = json.loads((tmp_path / "karate.txt_16_17_result.json").read_text())
    reported = document["reported"]
    member = document["archive"][reported["index"]]["rescaled"]
    points = [tuple(map(float, line.split()[2:4]))
              for line in (folder / "reference.txt").read_text().splitlines()[1:]]
    nearest = min(math.sqrt((member[0] - x) ** 2 + (member[1] - y) ** 2) for x, y in points)
    assert reported["distance"] == pytest.approx(nearest, rel=1e-12, abs=1e-12)


def test_failing_run_is_one_line_and_leaves_the_output_alone(tmp_path, run):
    output = tmp_path / "reference.txt"
    output.write_text("kept\n")
    outcome = run(reference_front, KARATE, 16, 17, "--out", output, "--commpare", "/bin/false",
                  "--randomisations", 1, "--work", tmp_path / "work")
    assert outcome.code == 1
    error_lines = [line for line in outcome.err.splitlines() if line.startswith("python3 -m commpare reference-front")]
    assert len(error_lines) == 1
    assert "commpare failed in" in error_lines[0]
    assert "exit status 1" in error_lines[0]
    assert output.read_text() == "kept\n"


@pytest.mark.parametrize("argv, message", [
    ([KARATE, 12, 17], "'12' is not an objective id"),
    ([KARATE, 16, 17, "--randomisations", 0], "'0' is not a positive integer"),
])
def test_bad_arguments_are_refused(tmp_path, run, argv, message):
    outcome = run(reference_front, *argv, "--out", tmp_path / "r.txt")
    assert outcome.code == 2
    assert message in outcome.err
    assert not (tmp_path / "r.txt").exists()


def test_missing_binary_is_named(tmp_path, run):
    outcome = run(reference_front, KARATE, 16, 17, "--out", tmp_path / "r.txt", "--commpare",
                  tmp_path / "nowhere")
    assert outcome.code == 1
    assert outcome.err.strip() == (f"python3 -m commpare reference-front: {tmp_path / 'nowhere'}: not an "
                                   "executable file (build commpare first)")
