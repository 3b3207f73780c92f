"""What a scientist's own graph gets from commpare.run: a good answer by default, an honest
front, results that travel (communities, dataframes, JSON that loads back)."""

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

from commpare.benchmark import GN_DEGREE, gn_graph  # noqa: E402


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
