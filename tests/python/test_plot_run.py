"""python3 -m commpare plot: the PNG files it writes, when it skips the network, how it reads its inputs."""

import json

import pytest


from commpare.tools import plot  # noqa: E402

#   1     4
#   |\   /|      two triangles joined by the edge 3 - 6
#   2-3-6-5
#   (edges 1-2, 1-3, 2-3, 3-6, 4-5, 4-6, 5-6)
EDGES = [(1, 2), (1, 3), (2, 3), (3, 6), (4, 5), (4, 6), (5, 6)]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def network_text():
    pairs = sorted(EDGES + [(v, u) for u, v in EDGES])
    return "".join(f"{u}\t{v}\n" for u, v in pairs)


def run_json(network_file="tiny.txt", reported=True, selected_membership=False):
    archive = [
        {"index": 0, "raw": [0.0, 0.5], "rescaled": [0.0, 1.0], "Q": 0.0, "communities": 1},
        {"index": 1, "raw": [0.14, 0.25], "rescaled": [0.35, 0.3], "Q": 0.36, "communities": 2,
         "NMI": 1.0},
        {"index": 2, "raw": [1.0, 0.1], "rescaled": [1.0, 0.0], "Q": -0.1, "communities": 6},
        {"index": 3, "raw": [None, 0.1], "rescaled": [None, 0.0], "Q": None, "communities": 6},
    ]
    if selected_membership:
        # as the command line writes a max-modularity run: the selected members' memberships
        archive[1]["membership"] = [0, 0, 0, 1, 1, 1]
        archive[2]["membership"] = [0, 1, 2, 3, 4, 5]
    return {
        "version": "0.1.0", "seed": 7,
        "arguments": {"networkFile": network_file, "referenceFile": "reference.txt",
                      "selectionType": 2 if reported else 1, "firstObjective": 16,
                      "secondObjective": 17},
        "objectives": {"first": {"id": 16, "name": "interEdgeFraction"},
                       "second": {"id": 17, "name": "degreeShareSquares"}},
        "network": {"nodeCount": 6, "edgeCount": 14},
        "generationsRun": 3, "elapsedMs": 1, "pearsonAverage": None,
        "archive": archive,
        "selection": {"type": 2 if reported else 1, "indices": [1] if reported else [1, 2]},
        "reported": {"index": 1, "Q": 0.36, "distance": 0.2, "NMI": None, "CommNum": 2,
                     "cnAve": 3.0, "cnDiff": 0.0, "membership": [0, 0, 0, 1, 1, 1]}
        if reported else None,
    }


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "tiny.txt").write_text(network_text())
    (tmp_path / "reference.txt").write_text("header\n1 0 0.0 1.0 1\n1 1 0.5 0.5 2\n")
    return tmp_path


def write_json(folder, content):
    path = folder / "tiny.txt_16_17_result.json"
    path.write_text(json.dumps(content))
    return path


# (case, JSON content, extra arguments, network picture expected, part of stderr)
CASES = [
    ("reported solution and reference", run_json(), ["--reference", "REF"], True, ""),
    ("network found beside the JSON", run_json("runs/elsewhere/tiny.txt"), [], True, ""),
    ("network given explicitly", run_json("absent.txt"), ["--network", "NET"], True, ""),
    ("max-modularity selection draws its first selected member",
     run_json(reported=False, selected_membership=True), [], True, ""),
    ("selected member without a membership", run_json(reported=False), [], False,
     "no membership for the first selected member (index 1)"),
    ("network above the node limit", run_json(), ["--max-nodes", 5], False, "more than"),
    ("network file not found", run_json("absent.txt"), [], False, "network file not found"),
]


@pytest.mark.parametrize("content, extra, drawn, message", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_writes_non_empty_pngs(folder, run, content, extra, drawn, message):
    path = write_json(folder, content)
    extra = [{"REF": folder / "reference.txt", "NET": folder / "tiny.txt"}.get(a, a)
             for a in extra]
    outcome = run(plot, path, "--out", folder / "pictures", *extra)
    assert outcome.code == 0, outcome.err
    front = folder / "pictures" / "tiny.txt_16_17_result_front.png"
    network = folder / "pictures" / "tiny.txt_16_17_result_network.png"
    assert front.read_bytes().startswith(PNG_SIGNATURE) and front.stat().st_size > 5000
    assert network.exists() == drawn
    if drawn:
        assert network.read_bytes().startswith(PNG_SIGNATURE) and network.stat().st_size > 5000
    assert message in outcome.err
    if not message:
        assert outcome.err == ""


def test_pictures_land_beside_the_json_by_default(folder, run):
    outcome = run(plot, write_json(folder, run_json()))
    assert outcome.code == 0, outcome.err
    assert (folder / "tiny.txt_16_17_result_front.png").stat().st_size > 0
    assert (folder / "tiny.txt_16_17_result_network.png").stat().st_size > 0


def test_front_names_the_objectives_and_marks_the_reported_solution():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure = plot.front_figure(run_json(), [(0.0, 1.0)], "title")
    plt.close(figure)
    axes = figure.axes[0]
    assert axes.get_xlabel() == "objective 16 (interEdgeFraction), rescaled"
    assert axes.get_ylabel() == "objective 17 (degreeShareSquares), rescaled"
    legend = [text.get_text() for text in axes.get_legend().get_texts()]
    assert legend == ["reference points (1)", "archive (4)", "reported (index 1, Q 0.360)"]
    # The member without finite values is left out of the drawing.
    assert [len(c.get_offsets()) for c in axes.collections] == [1, 3, 1]


def test_reference_points_come_from_the_third_and_fourth_numbers(tmp_path):
    path = tmp_path / "reference.txt"
    path.write_text("1 2 0.9 0.9 3\n"        # the header is skipped even when it looks like a record
                    "4 7 0.512 0.288 12\n"
                    "not a record\n"
                    "5 7 0.497 0.301 11 99\n"
                    "6 7 0.1\n")
    assert plot.read_reference(path) == [(0.512, 0.288), (0.497, 0.301)]


# (case, JSON text or None for the fixture's JSON, extra arguments, part of the error)
ERRORS = [
    ("not JSON", "{archive:", [], "not valid JSON"),
    ("not a results file", "{}", [], "no 'archive' entry"),
    ("explicit network missing", None, ["--network", "nowhere.txt"], "nowhere.txt: cannot read"),
    ("membership shorter than the network", json.dumps(
        {**run_json(), "reported": {**run_json()["reported"], "membership": [0, 0, 1]}}),
     [], "reported.membership: 3 values, but the network has 6 nodes"),
]


@pytest.mark.parametrize("text, extra, message", [case[1:] for case in ERRORS],
                         ids=[case[0] for case in ERRORS])
def test_errors_are_one_line(folder, run, text, extra, message):
    path = write_json(folder, run_json())
    if text is not None:
        path.write_text(text)
    outcome = run(plot, path, "--out", folder / "pictures", *extra)
    assert outcome.code == 1
    assert outcome.err.count("\n") == 1 and outcome.err.startswith("python3 -m commpare plot: error:")
    assert message in outcome.err
