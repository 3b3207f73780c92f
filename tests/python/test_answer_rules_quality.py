"""bench/answer_rules_quality.py: the rules' members against the best member, and the
two-level hierarchy's profile."""

import json

import pytest

from conftest import load_script

pytest.importorskip("igraph")
pytest.importorskip("matplotlib")
quality = load_script("answer_rules_quality")
try:
    import commpare

    commpare.objectives()
except ImportError as error:
    pytest.skip(str(error), allow_module_level=True)


def test_tiny_preset_reports_every_rule_below_the_best_member(tmp_path):
    assert quality.main(["--preset", "tiny", "--out", str(tmp_path)]) == 0
    document = json.loads((tmp_path / "answer_rules.json").read_text())
    assert {row["graph"] for row in document["table"]} == {"planted-z6", "hierarchy"}
    for row in document["table"]:
        for run in row["seeds"]:
            for rule in quality.RULES:
                assert 0.0 <= run[rule]["NMI"] <= run["best"]["NMI"] + 1e-12
                assert -1.0 <= run[rule]["ARI"] <= 1.0
        if row["graph"] == "hierarchy":
            for run in row["seeds"]:
                assert [e["communities"] for e in run["levels"]], "the profile is listed"
    text = (tmp_path / "answer_rules.md").read_text()
    assert "| planted-z6 | guided |" in text and "## The two-level hierarchy" in text
    assert (tmp_path / "answer_rules.png").stat().st_size > 0


def test_hierarchy_has_two_levels_nested():
    graph, fine, coarse = quality.hierarchy(seed=3)
    assert graph.number_of_nodes() == 256
    assert len(set(fine)) == 16 and len(set(coarse)) == 4
    assert all(coarse[v] == fine[v] // 4 for v in graph)
    inside_sub = sum(fine[u] == fine[v] for u, v in graph.edges)
    inside_group = sum(coarse[u] == coarse[v] and fine[u] != fine[v] for u, v in graph.edges)
    between = graph.number_of_edges() - inside_sub - inside_group
    assert inside_sub > inside_group > between > 0
