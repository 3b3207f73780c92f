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
