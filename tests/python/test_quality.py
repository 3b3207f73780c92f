"""quality.py: the search-quality harness on its tiny configuration."""

import json
import os
import pathlib
import subprocess

import pytest

from conftest import load_script

quality = load_script("quality")

ROOT = pathlib.Path(__file__).resolve().parents[2]


def commpare_binary():
    path = pathlib.Path(os.environ.get("COMMPARE_BINARY") or ROOT / "build" / "src" / "commpare")
    if not os.access(path, os.X_OK):
        pytest.skip(f"commpare is not built at {path} (build it, or set COMMPARE_BINARY)")
    return path.resolve()


@pytest.fixture(scope="module")
def tiny(tmp_path_factory):
    """One tiny harness run: gn3 and karate, pairs (16,17) and (8,1), both searches."""
    binary = commpare_binary()
    base = tmp_path_factory.mktemp("quality")
    code = quality.main(["--binary", str(binary), "--work", str(base / "work"),
                         "--out", str(base / "out"), "--preset", "tiny"])
    return binary, base, code


def test_tiny_run_writes_table_figure_and_json(tiny):
    _, base, code = tiny
    assert code == 0
    out = base / "out"
    table = (out / "quality.md").read_text()
    document = json.loads((out / "quality.json").read_text())
    assert (out / "quality.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    settings = quality.PRESETS["tiny"]
    rows = document["results"]
    assert len(rows) == len(settings["graphs"]) * len(settings["pairs"]) * 2
    assert {(r["graph"], tuple(r["pair"]), r["search"]) for r in rows} == {
        (g, p, s) for g in settings["graphs"] for p in settings["pairs"]
        for s in ("design", "guided")}
    for row in rows:
        mean = row["mean"]
        for key in ("best", "sel1", "sel2"):
            assert 0.0 <= mean[key] <= 1.0 + 1e-12, (row["graph"], key)
        # The best member is at least as good as either reported one.
        assert mean["best"] >= max(mean["sel1"], mean["sel2"]) - 1e-12
        assert mean["distinct"] >= 1
        assert mean["ms_per_generation"] >= 0
    # The realised mixing of the four-group benchmark at z_out 3 is near 3/16.
    assert abs(document["graphs"]["gn3"]["mixing"] - 3 / 16) < 0.06
    for peer in ("leiden", "louvain"):
        assert 0.0 <= document["graphs"]["karate"]["peers"][peer]["nmi"] <= 1.0
    # One table row per graph, pair and search, plus both headers.
    assert table.count("| karate club |") == 1 + len(settings["pairs"]) * 2
    assert "four groups, z_out 3" in table


def test_selection_one_figure_is_the_member_selection_one_reports(tiny):
    """The harness reads selection 1's member off a selection-2 run; a selection-1 run agrees."""
    binary, base, _ = tiny
    document = json.loads((base / "out" / "quality.json").read_text())
    for search in ("design", "guided"):
        row = next(r for r in document["results"] if r["graph"] == "gn3"
                   and r["pair"] == [16, 17] and r["search"] == search)
        run_dir = base / "work" / "runs" / "gn3" / "16_17" / search / "seed1"
        settings = dict(quality.PRESETS["tiny"], reference_text=quality.GENERIC_REFERENCE)
        again = quality.run_once(binary, base / "work" / "graphs" / "gn3", run_dir, (16, 17),
                                 search, 1, settings, selection=1)
        summary = json.loads((run_dir / "network.txt_16_17_result.json").read_text())
        assert summary["selection"]["indices"][0] == row["seeds"][0]["sel1_index"]
        assert again["best"] == row["seeds"][0]["best"]


def test_unknown_graph_is_one_line_on_stderr(tmp_path, run):
    binary = commpare_binary()
    outcome = run(quality, "--binary", binary, "--work", tmp_path / "w", "--out", tmp_path / "o",
                  "--graphs", "gn99")
    assert outcome.code == 1
    assert outcome.err.strip().splitlines() == [
        f"quality.py: unknown graph 'gn99'; known: {', '.join(quality.GRAPHS)}"]
    assert not (tmp_path / "o").exists()


def test_weighted_graphs_are_read_with_their_weights_by_both_sides(tmp_path):
    """On a complete graph whose groups exist only in the weights, an unweighted search or
    peer finds nothing; with the weights both recover the three groups."""
    binary = commpare_binary()
    code = quality.main(["--binary", str(binary), "--work", str(tmp_path / "work"),
                         "--out", str(tmp_path / "out"), "--graphs", "weighted60",
                         "--pairs", "16,17", "4,9", "--searches", "guided", "--seeds", "1",
                         "--population", "12", "--generations", "4", "--archive", "20",
                         "--peer-seeds", "1"])
    assert code == 0
    document = json.loads((tmp_path / "out" / "quality.json").read_text())
    graph = document["graphs"]["weighted60"]
    assert graph["edges"] == 60 * 59 // 2 and graph["weight_mixing"] < 0.3
    assert graph["peers"]["leiden"]["nmi"] == pytest.approx(1.0)
    # Id 9 takes whole-number weights only: its pair is left out, not failed.
    [row] = document["results"]
    assert row["pair"] == [16, 17] and row["mean"]["best"] >= 0.95
