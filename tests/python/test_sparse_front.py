"""bench/sparse_front.py: the gap and pass rules on hand-made fronts, and one small run."""

import importlib.util
import json
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
spec = importlib.util.spec_from_file_location("sparse_front", ROOT / "bench" / "sparse_front.py")
sparse_front = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sparse_front)

# (case, front's community counts, Leiden's count, nodes, largest gap). The window is
# [Leiden / 8, Leiden x 8] clipped to 1 .. nodes; its ends count as neighbours.
GAPS = [
    ("doubling through the window", [1, 5, 10, 20, 40, 80, 160, 320, 1000], 40, 1000, 2.0),
    ("a hole in the middle", [5, 10, 40, 80, 160, 320], 40, 1000, 4.0),
    ("only the fine end, as the search leaves sparse graphs", [190, 230, 266], 35, 2000,
     190 / 4.375),
    ("members beyond both ends", [2, 100, 1000], 40, 5000, 20.0),
    ("no member inside the window", [1000, 1200], 10, 5000, 64.0),
    ("repeated counts are one scale", [5, 5, 10, 10, 20, 20, 40, 80, 160], 20, 5000, 2.0),
    ("window clipped to one community", [2, 4, 8, 16, 24, 48], 4, 100, 2.0),
    ("window clipped to the node count", [10, 20, 40, 45, 100], 40, 100, 100 / 45),
    ("only the trivial members", [1, 100], 40, 100, 20.0),
]


@pytest.mark.parametrize("counts, leiden, nodes, expected", [case[1:] for case in GAPS],
                         ids=[case[0] for case in GAPS])
def test_largest_gap_of_hand_made_fronts(counts, leiden, nodes, expected):
    assert sparse_front.largest_gap(counts, leiden, nodes) == pytest.approx(expected)


def test_widest_gap_names_the_counts_it_lies_between():
    # Window [5, 320]: the hole from 10 to 40 is wider than the stretch from 160 up to 320.
    assert sparse_front.widest_gap([5, 10, 40, 80, 160], 40, 1000) == (4.0, 10, 40)
    # Equal ratios: the coarsest is named; the window's lower end counts as a neighbour.
    assert sparse_front.widest_gap([20, 80, 320], 40, 1000) == (4.0, 5.0, 20)


def test_scales_leave_out_one_community_and_all_singletons():
    assert sparse_front.scale_counts([100, 1, 7, 3, 7, 99], 100) == [3, 7, 99]


# (case, best Q, Leiden's Q, gap, seconds, ten Leiden runs' seconds, nodes, verdicts)
VERDICTS = [
    ("all met at 20,000 nodes", 0.7951, 0.8, 2.0, 10.0, 5.0, 20000,
     {"q": True, "gaps": True, "time": True}),
    ("all missed at 20,000 nodes", 0.7949, 0.8, 2.01, 10.1, 5.0, 20000,
     {"q": False, "gaps": False, "time": False}),
    ("Q above Leiden's", 0.83, 0.8, 1.5, 100.0, 1.0, 5000,
     {"q": True, "gaps": True, "time": None}),
    ("time not judged at 50,000 nodes", 0.5, 0.8, 40.0, 1.0, 10.0, 50000,
     {"q": False, "gaps": False, "time": None}),
]


@pytest.mark.parametrize("best, leiden, gap, seconds, leiden_seconds, nodes, expected",
                         [case[1:] for case in VERDICTS], ids=[case[0] for case in VERDICTS])
def test_verdicts(best, leiden, gap, seconds, leiden_seconds, nodes, expected):
    assert sparse_front.verdicts(best, leiden, gap, seconds, leiden_seconds, nodes) == expected


def hand_run(seed, q, communities, gap, seconds, nmi, ari, coarsest, finest):
    return {"seed": seed, "seconds": seconds, "gap": gap, "coarsest": coarsest,
            "finest": finest,
            "best": {"q": q, "communities": communities, "nmi": nmi, "ari": ari}}


def test_worst_of_takes_each_figure_at_its_worst():
    runs = [hand_run(1, 0.70, 300, 4.0, 9.0, 0.8, 0.5, 200, 900),
            hand_run(2, 0.65, 450, 2.5, 11.0, 0.9, 0.4, 150, 700),
            hand_run(3, 0.68, 310, 4.0, 8.0, 0.7, 0.6, 250, 800)]
    # Seeds 1 and 3 leave the same gap; seed 3's front spans the narrower range.
    assert sparse_front.worst_of(runs) == {
        "q": 0.65, "communities": 450, "seed_of_q": 2, "gap": 4.0, "coarsest": 250,
        "finest": 800, "seed_of_gap": 3, "seconds": 11.0, "nmi": 0.7, "ari": 0.4}


def test_small_run_writes_consistent_table_json_and_figure(tmp_path):
    commpare = pytest.importorskip("commpare")
    pytest.importorskip("igraph")
    try:
        commpare.objectives()
    except ImportError as error:  # the compiled module is not built
        pytest.skip(str(error))
    out = tmp_path / "out"
    assert sparse_front.main(["--graphs", "lfr2k-mu0.3", "--seeds", "1", "--out", str(out),
                              "--work", str(tmp_path / "graphs"), "--label", "test"]) == 0
    document = json.loads((out / "sparse-front.json").read_text())
    (graph,) = document["graphs"]
    run = graph["runs"][0]
    leiden = graph["leiden"]
    # Every figure the table shows follows from the recorded front and runs.
    assert run["gap"] == sparse_front.largest_gap(run["front_communities"],
                                                  leiden["best"]["communities"], 2000)
    assert leiden["best"]["q"] == max(leiden["q_all"]) and len(leiden["q_all"]) == 10
    assert run["best"]["q"] == pytest.approx(run["best"]["q_reported"], abs=1e-9)
    assert run["best"]["q"] >= max(run["front_q"]) - 1e-9
    assert 0 < run["best"]["nmi"] <= 1 and 0 < leiden["best"]["nmi"] <= 1
    table = (out / "sparse-front.md").read_text()
    assert "State: test" in table and f"| lfr2k-mu0.3 | 2000 | {graph['edges']} |" in table
    assert (out / "sparse-front.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
