"""The resolution profile of runs over objectives 16 and 17 (result.profile and the JSON's
profile section), and the selections that read it."""

import math
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

import commpare  # noqa: E402

try:
    commpare.objectives()
except ImportError as error:  # the compiled module is not built
    pytest.skip(str(error), allow_module_level=True)

nx = pytest.importorskip("networkx")

SMALL = dict(archive_size=40, population=30, generations=15)


def karate():
    graph = nx.karate_club_graph()
    for _, _, data in graph.edges(data=True):
        data.pop("weight", None)
    return graph


def line(member, objectives):
    """(I, S) of a member of a run over `objectives`."""
    inter, squares = member.raw if objectives[0] == 16 else member.raw[::-1]
    return 1.0 - inter, squares


def check_envelope(result, objectives):
    profile = result.profile
    assert profile, "a (16, 17) run has a profile"
    assert profile[0].gamma_low == 0.0 and profile[-1].gamma_high == math.inf
    for before, after in zip(profile, profile[1:]):
        assert before.gamma_high == after.gamma_low
    for entry in profile:
        assert entry.gamma_low < entry.gamma_high
        assert entry.member is result.archive[entry.member.index]
        assert entry.Q == entry.member.Q
        assert entry.communities == entry.member.community_count
        assert entry.stable == (entry.gamma_hat is not None
                                and entry.gamma_low <= entry.gamma_hat <= entry.gamma_high)
        inside, squares = line(entry.member, objectives)
        for gamma in (entry.gamma_low, entry.gamma_high):
            if math.isinf(gamma):
                continue
            best = max(i - gamma * s for i, s in (line(m, objectives) for m in result.archive))
            assert inside - gamma * squares >= best - 1e-12
    holder = next(e for e in profile if e.gamma_low <= 1.0 <= e.gamma_high)
    assert holder.member is result.selected[0], "gamma = 1 is the member of highest Q"


@pytest.mark.parametrize("objectives", [(16, 17), (17, 16)])
def test_profile_is_the_envelope_and_survives_json(objectives, tmp_path):
    result = commpare.run(karate(), objectives, seed=5, **SMALL)
    check_envelope(result, objectives)
    path = tmp_path / "run.json"
    path.write_text(result.to_json())
    loaded = commpare.load(path)
    check_envelope(loaded, objectives)
    assert ([(e.member.index, e.gamma_low, e.gamma_high, e.Q, e.gamma_hat, e.stable)
             for e in loaded.profile] ==
            [(e.member.index, e.gamma_low, e.gamma_high, e.Q, e.gamma_hat, e.stable)
             for e in result.profile])


def test_other_pairs_have_no_profile():
    result = commpare.run(karate(), (16, 8), seed=5, **SMALL)
    assert result.profile == []
    assert "profile" not in result.to_json()


@pytest.mark.parametrize("objectives", [(16, 17), (17, 16)])
def test_stable_selection_answers_with_the_widest_stable_member(objectives):
    result = commpare.run(karate(), objectives, seed=5, selection="stable", **SMALL)
    assert len(result.selected) == 1 and result.reported is result.selected[0]
    assert result.report["CommNum"] == result.reported.community_count
    candidates = [e for e in result.profile
                  if e.stable and 1 < e.communities < len(result.nodes)]

    def width(e):
        return (math.log(min(e.gamma_high, 100.0)) - math.log(max(e.gamma_low, 0.01)))

    if result.selection_note is None:
        chosen = next(e for e in candidates if e.member is result.reported)
        assert width(chosen) == max(width(e) for e in candidates)
    else:
        assert not [e for e in candidates if width(e) > 0]
        assert result.reported.Q == max(m.Q for m in result.archive)
    assert commpare.run(karate(), objectives, seed=5, **SMALL).archive[0].raw == \
        result.archive[0].raw, "the rule changes the answer, not the search"


def test_knee_selection_works_for_any_pair_and_is_on_the_front():
    result = commpare.run(karate(), (16, 8), seed=5, selection="knee", **SMALL)
    chosen = result.reported
    assert result.selected == [chosen] and chosen in result.front
    ends = (min(result.front, key=lambda m: m.rescaled), min(result.front,
                                                               key=lambda m: m.rescaled[::-1]))
    (a1, a2), (b1, b2) = ends[0].rescaled, ends[1].rescaled

    def beyond(m):
        return (b2 - a2) * (m.rescaled[0] - a1) - (b1 - a1) * (m.rescaled[1] - a2)

    assert beyond(chosen) == max(beyond(m) for m in result.front) > 0


def test_stable_selection_needs_objectives_16_and_17():
    with pytest.raises(ValueError, match="stable selection reads the resolution profile"):
        commpare.run(karate(), (16, 8), seed=5, selection="stable", **SMALL)
    with pytest.raises(ValueError, match="'stable'"):
        commpare.run(karate(), seed=5, selection="widest", **SMALL)


def test_a_selection_by_rule_survives_json(tmp_path):
    result = commpare.run(karate(), seed=5, selection="knee", **SMALL)
    path = tmp_path / "run.json"
    path.write_text(result.to_json())
    loaded = commpare.load(path)
    assert loaded.parameters["selection"] == "knee"
    assert [m.index for m in loaded.selected] == [m.index for m in result.selected]
    assert loaded.reported.index == result.reported.index
    assert loaded.selection_note == result.selection_note


@pytest.mark.parametrize("rule", ["stable", "knee"])
def test_choose_on_a_finished_run_agrees_with_the_selection(rule, tmp_path):
    plain = commpare.run(karate(), seed=7, **SMALL)
    chosen = commpare.run(karate(), seed=7, selection=rule, **SMALL)
    member, note = plain.choose(rule)
    assert member.index == chosen.reported.index
    assert note == chosen.selection_note
    path = tmp_path / "run.json"
    path.write_text(plain.to_json())
    loaded, loaded_note = commpare.load(path).choose(rule)
    assert (loaded.index, loaded_note) == (member.index, note), "a loaded run chooses alike"
    with pytest.raises(ValueError, match="no rule"):
        plain.choose("widest")
    with pytest.raises(ValueError, match="no rule"):
        commpare.load(path).choose("widest")


def test_a_loaded_document_asks_the_compiled_rule(tmp_path, monkeypatch):
    from commpare import _loader

    plain = commpare.run(karate(), (16, 8), seed=7, **SMALL)
    path = tmp_path / "run.json"
    path.write_text(plain.to_json())
    with pytest.raises(ValueError, match="stable selection reads the resolution profile"):
        commpare.load(path).choose("stable")
    assert commpare.load(path).choose("knee")[0].index == plain.choose("knee")[0].index
    asked = []
    core = _loader.load_core()

    class Recording:
        def choose(self, *arguments):
            asked.append(arguments[0])
            return core.choose(*arguments)

    monkeypatch.setattr(_loader, "load_core", lambda: Recording())
    commpare.load(path).choose("knee")
    assert asked == ["knee"]


def test_stable_prefers_a_split_of_the_components_to_the_components():
    # Two karate clubs side by side: the two components have no link between them
    # (gamma_hat 0) and are stable from gamma 0 on, yet members that split the
    # clubs are stable too.
    graph = nx.disjoint_union(karate(), karate())
    result = commpare.run(graph, seed=1, selection="stable")
    components = [e for e in result.profile if e.gamma_hat == 0.0]
    assert components and components[0].stable, "the components are in the profile"
    chosen = next(e for e in result.profile if e.member is result.reported)
    assert chosen.stable and chosen.gamma_hat > 0
    assert result.reported.community_count > 2 and result.selection_note is None
    # With nothing else stable, the components answer.
    alone = nx.disjoint_union(nx.complete_graph(5), nx.complete_graph(5))
    only = commpare.run(alone, seed=1, selection="stable")
    assert only.reported.community_count == 2 and only.reported.Q == pytest.approx(0.5)


def test_complete_graph_has_no_rounding_members_and_no_negative_answer(tmp_path):
    graph = nx.complete_graph(20)
    with pytest.warns(UserWarning, match="the member of highest Q is selected"):
        result = commpare.run(graph, seed=1, selection="knee")
    for entry in result.profile[:-1]:
        assert entry.gamma_high - entry.gamma_low > 1e-9 * entry.gamma_high
    # I = (20 S - 1) / 19 for every partition of the complete graph: all lines pass through
    # one point, so only the steepest and the flattest hold a range.
    assert len(result.profile) <= 2
    assert max(m.Q for m in result.front) >= 0
    assert result.reported.Q >= 0 and result.selection_note
    path = tmp_path / "run.json"
    path.write_text(result.to_json())
    for rule in ("stable", "knee"):
        member, _ = result.choose(rule)
        assert member.Q >= 0, rule
        assert commpare.load(path).choose(rule)[0].index == member.index


def test_run_tool_writes_the_communities_a_rule_chose(tmp_path, capsys):
    from commpare.tools import run as run_command

    network = tmp_path / "karate.gml"
    nx.write_gml(karate(), network)
    code = run_command.main([str(network), "--out", str(tmp_path / "out"), "--selection", "knee",
                             "--seed", "4", "--population", "20", "--generations", "8"])
    assert code == 0
    out = capsys.readouterr().out
    loaded = commpare.load(tmp_path / "out" / "karate.gml_16_17_result.json")
    assert loaded.parameters["selection"] == "knee"
    assert f"the member the knee rule chose, index {loaded.reported.index}" in out
    rows = (tmp_path / "out" / "karate.gml_16_17_communities.tsv").read_text().splitlines()[1:]
    assert len({row.split("\t")[1] for row in rows}) == loaded.reported.community_count
