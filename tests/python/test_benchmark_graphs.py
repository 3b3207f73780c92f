"""python3 -m commpare benchmark: sizes, group structure, determinism, retries and errors."""

import math

import pytest

from conftest import edge_set, read_two_columns, read_valid_network

from commpare.tools import benchmark  # noqa: E402

# Parameters this networkx turns into a graph within a second (seed 10 works first time).
LFR = ["lfr", "--n", 250, "--tau1", 3, "--tau2", 1.5, "--mu", 0.1, "--average-degree", 5,
       "--min-community", 20]


# Sparse, heavy-tailed graphs from the numpy models, small enough to take well under a second.
SPARSE = {kind: [kind, "--n", 3000, "--tau1", 2.2, "--tau2", 1.3, "--mu", 0.3,
                 "--average-degree", 6] for kind in ("lfr-cm", "dcsbm")}


def membership(directory):
    return {int(node): int(label) for node, label in
            read_two_columns(directory / "community.txt")}


def crossing_fraction(adjacency, groups):
    edges = edge_set(adjacency)
    return sum(groups[u] != groups[v] for u, v in edges) / len(edges)


@pytest.mark.parametrize("zout, crossing", [(0, 0.0), (16, 1.0)])
def test_gn_has_four_groups_of_32_consecutive_nodes(tmp_path, run, zout, crossing):
    outcome = run(benchmark, "gn", "--zout", zout, "--seed", 3, "--out", tmp_path)
    assert outcome.code == 0, outcome.err
    adjacency = read_valid_network(tmp_path / "network.txt")
    groups = membership(tmp_path)
    assert len(adjacency) == 128
    assert groups == {node: (node - 1) // 32 + 1 for node in range(1, 129)}
    # zout 0 links only inside groups, zout 16 only across them.
    assert crossing_fraction(adjacency, groups) == crossing


def test_gn_realises_about_the_requested_degree_and_mixing(tmp_path, run):
    outcome = run(benchmark, "gn", "--zout", 6, "--seed", 5, "--out", tmp_path)
    assert outcome.code == 0, outcome.err
    adjacency = read_valid_network(tmp_path / "network.txt")
    average = sum(len(n) for n in adjacency.values()) / 128
    mixing = crossing_fraction(adjacency, membership(tmp_path))
    assert 14 < average < 18 and 0.30 < mixing < 0.45  # expected 16 and 6 / 16
    assert f"{mixing:.3f}" in outcome.out and f"{average:.3f}" in outcome.out


def read_weighted(path):
    weights = {}
    for line in path.read_text().splitlines():
        node, neighbour, weight = line.split("\t")
        weights[int(node), int(neighbour)] = float(weight)
    return weights


def test_weighted_groups_exist_only_in_the_weights(tmp_path, run):
    outcome = run(benchmark, "weighted", "--groups", 3, "--size", 5, "--inside", 7,
                  "--between", 2, "--out", tmp_path)
    assert outcome.code == 0, outcome.err
    weights = read_weighted(tmp_path / "network.txt")
    groups = membership(tmp_path)
    assert groups == {node: (node - 1) // 5 + 1 for node in range(1, 16)}
    # A complete graph, each link listed both ways with one weight.
    assert set(weights) == {(u, v) for u in range(1, 16) for v in range(1, 16) if u != v}
    for (u, v), weight in weights.items():
        assert weight == (7.0 if groups[u] == groups[v] else 2.0)


def test_weighted_density_and_noise(tmp_path, run):
    outcome = run(benchmark, "weighted", "--groups", 4, "--size", 25, "--density", 0.3,
                  "--inside", 10, "--between", 1, "--noise", 0.5, "--seed", 2, "--out", tmp_path)
    assert outcome.code == 0, outcome.err
    weights = read_weighted(tmp_path / "network.txt")
    groups = membership(tmp_path)
    assert all(weights[v, u] == w for (u, v), w in weights.items())
    assert 0.25 < len(weights) / (100 * 99) < 0.35
    inside = [w for (u, v), w in weights.items() if groups[u] == groups[v]]
    between = [w for (u, v), w in weights.items() if groups[u] != groups[v]]
    assert 5 <= min(inside) and max(inside) <= 15 and len(set(inside)) > 10
    assert 0.5 <= min(between) and max(between) <= 1.5


@pytest.mark.parametrize("arguments", [["gn", "--zout", 5.5], LFR,
                                       ["weighted", "--density", 0.5, "--noise", 0.2],
                                       SPARSE["lfr-cm"], SPARSE["dcsbm"]],
                         ids=["gn", "lfr", "weighted", "lfr-cm", "dcsbm"])
def test_same_seed_writes_the_same_bytes(tmp_path, run, arguments):
    written = []
    for seed, folder in [(19, "a"), (19, "b"), (21, "c")]:
        outcome = run(benchmark, *arguments, "--seed", seed, "--out", tmp_path / folder)
        assert outcome.code == 0, outcome.err
        written.append([(tmp_path / folder / name).read_bytes()
                        for name in ("network.txt", "community.txt")])
    assert written[0] == written[1]
    assert written[0][0] != written[2][0]


def test_lfr_writes_a_valid_network_with_its_communities(tmp_path, run):
    outcome = run(benchmark, *LFR, "--seed", 10, "--out", tmp_path, "--name", "lfr.txt")
    assert outcome.code == 0, outcome.err
    adjacency = read_valid_network(tmp_path / "lfr.txt")
    groups = membership(tmp_path)
    assert len(adjacency) == 250 and sorted(groups) == list(range(1, 251))
    labels = [groups[node] for node in range(1, 251)]
    # Communities are numbered in order of their first node, each at least 20 strong.
    assert sorted(set(labels), key=labels.index) == list(range(1, max(labels) + 1))
    assert min(labels.count(c) for c in set(labels)) >= 20
    assert "seed 10:" in outcome.out
    assert f"{crossing_fraction(adjacency, groups):.3f}" in outcome.out


def test_lfr_moves_past_seeds_that_leave_isolated_nodes(tmp_path, run):
    # With Debian's networkx 2.8.8, seeds 16, 17 and 18 each leave one node
    # whose only link is a self-loop; once that is dropped the node is isolated.
    outcome = run(benchmark, *LFR, "--seed", 16, "--tries", 4, "--out", tmp_path)
    assert outcome.code == 0, outcome.err
    assert "seed 16: 1 isolated node (" in outcome.err and "trying seed 17" in outcome.err
    assert "seed 19:" in outcome.out
    read_valid_network(tmp_path / "network.txt")


# (kind, mu, average degree, tau1, tau2): the ends of the ranges the sparse benchmarks use.
SPARSE_CASES = [(kind, *figures) for kind in ("lfr-cm", "dcsbm")
                for figures in [(0.2, 8, 2.5, 1.0), (0.5, 5, 2.0, 1.5)]]


@pytest.mark.parametrize("kind, mu, degree, tau1, tau2", SPARSE_CASES,
                         ids=[f"{c[0]} mu {c[1]}" for c in SPARSE_CASES])
def test_sparse_models_realise_about_the_asked_degree_and_mixing(tmp_path, run, kind, mu,
                                                                 degree, tau1, tau2):
    outcome = run(benchmark, kind, "--n", 3000, "--tau1", tau1, "--tau2", tau2, "--mu", mu,
                  "--average-degree", degree, "--min-community", 12, "--max-community", 150,
                  "--seed", 4, "--out", tmp_path)
    assert outcome.code == 0, outcome.err
    adjacency = read_valid_network(tmp_path / "network.txt")
    groups = membership(tmp_path)
    degrees = [len(neighbours) for neighbours in adjacency.values()]
    average = sum(degrees) / 3000
    mixing = crossing_fraction(adjacency, groups)
    # The configuration model drops a few stubs it cannot pair; the block model's links
    # between groups gain a little from the repeats collapsed inside them.
    assert 0.95 * degree <= average <= 1.03 * degree, average
    assert mu - 0.02 <= mixing <= mu + 0.05, mixing
    # Heavy tails: the largest degree is many times the average (the default bound is
    # the square root of n, 54).
    assert max(degrees) >= 5 * average and min(degrees) >= 1
    sizes = [list(groups.values()).count(label) for label in set(groups.values())]
    assert min(sizes) >= 12 and max(sizes) <= 150 and sum(sizes) == 3000
    assert f"{mixing:.3f}" in outcome.out and f"{average:.3f}" in outcome.out


@pytest.mark.parametrize("kind", ["lfr-cm", "dcsbm"])
def test_sparse_models_with_one_community_link_only_inside_it(tmp_path, run, kind):
    outcome = run(benchmark, kind, "--n", 60, "--tau1", 2.2, "--tau2", 1.3, "--mu", 0.4,
                  "--average-degree", 4, "--min-community", 60, "--max-community", 60,
                  "--out", tmp_path)
    assert outcome.code == 0, outcome.err
    adjacency = read_valid_network(tmp_path / "network.txt")
    assert len(adjacency) == 60 and set(membership(tmp_path).values()) == {1}


# (case, arguments, part of the one error line)
ERRORS = [
    # Community sizes default to at most the largest degree, here below the
    # smallest size allowed: networkx alone would never return.
    ("no seed works", ["lfr", "--n", 100, "--tau1", 3, "--tau2", 1.5, "--mu", 0.1,
                       "--min-degree", 3, "--max-degree", 20, "--min-community", 30,
                       "--seed", 4, "--tries", 2],
     "no usable graph from seeds 4 to 5"),
    ("average degree no seed can give",
     ["lfr", "--n", 300, "--tau1", 2, "--tau2", 1.1, "--mu", 0.1, "--average-degree", 20,
      "--max-degree", 50, "--min-community", 20, "--max-community", 100],
     "give --min-degree instead"),
    ("no degree law with this average",
     # Exponent 1 up to 100 averages 21 at the least.
     ["lfr-cm", "--n", 500, "--tau1", 1, "--tau2", 1.5, "--mu", 0.1, "--average-degree", 5,
      "--max-degree", 100],
     "no degree distribution of exponent 1 up to 100 has average 5"),
    ("parameters networkx refuses",
     ["lfr", "--n", 50, "--tau1", 0.5, "--tau2", 1.5, "--mu", 0.1, "--min-degree", 3],
     "networkx refuses the parameters"),
]


@pytest.mark.parametrize("arguments, message", [case[1:] for case in ERRORS],
                         ids=[case[0] for case in ERRORS])
def test_failures_write_nothing(tmp_path, run, arguments, message):
    outcome = run(benchmark, *arguments, "--out", tmp_path / "out")
    assert outcome.code == 1
    assert outcome.err.splitlines()[-1].startswith("python3 -m commpare benchmark: error:")
    assert message in outcome.err.splitlines()[-1]
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("arguments, message", [
    (["gn", "--zout", 17], "--zout must lie in 0 .. 16"),
    (["lfr", "--n", 50, "--tau1", 3, "--tau2", 1.5, "--mu", 0.1], "exactly one of"),
    (["lfr", "--n", 50, "--tau1", 3, "--tau2", 1.5, "--mu", 1.5, "--min-degree", 3],
     "--mu must lie in 0 .. 1"),
    (["weighted", "--density", 0], "--density must lie above 0"),
    (SPARSE["dcsbm"] + ["--tau1", 0.5], "--tau1 must be a finite number of at least 1"),
    (SPARSE["lfr-cm"] + ["--min-community", 1], "--min-community must be at least 2"),
    (SPARSE["lfr-cm"] + ["--max-degree", 6], "--average-degree must lie from 1 to below"),
    (SPARSE["dcsbm"] + ["--mu", -0.1], "--mu must lie in 0 .. 1"),
    (["weighted", "--between", -1], "--between must be a finite number above 0"),
    (["weighted", "--noise", 1], "--noise must lie in 0 .. below 1"),
], ids=["zout above 16", "no degree given", "mu above 1", "density 0", "tau1 below 1",
        "communities of one", "average at the largest degree", "negative mu",
        "negative weight", "noise 1"])
def test_refuses_out_of_range_parameters(tmp_path, run, arguments, message):
    outcome = run(benchmark, *arguments, "--out", tmp_path / "out")
    assert outcome.code == 2 and message in outcome.err
    assert not (tmp_path / "out").exists()


# (tau, largest value, asked mean, values rounded down): the power law's lower end is found
# so that its mean is the one asked.
MEAN_CASES = [(2.2, 141, 6.0, True), (2.0, 44, 5.0, True), (1.0, 100, 30.0, True),
              (2.5, 54, 8.0, False), (2.0, 200, 6.0, False), (3.0, 40, 2.5, False)]


@pytest.mark.parametrize("tau, top, mean, floored", MEAN_CASES)
def test_degree_law_has_the_asked_mean(tau, top, mean, floored):
    np = pytest.importorskip("numpy")
    from commpare.tools import sparse_graphs

    low = sparse_graphs.smallest_value_for_mean(mean, top, tau, floored)
    draws = sparse_graphs._power_law_draw(np.random.default_rng(3), 400_000, low,
                                          top + 1 if floored else top, tau)
    if floored:
        draws = np.floor(draws)
    assert 1 <= low < top and draws.min() >= math.floor(low) and draws.max() <= top
    assert abs(draws.mean() - mean) < 0.02 * mean, (low, draws.mean())


# (nodes, tau, smallest, largest): sizes within the bounds that hold every node, also when
# the last size drawn must be dropped and its remainder spread.
SIZE_CASES = [(3000, 1.3, 10, 150), (2000, 1.0, 10, 100), (50, 1.5, 20, 30), (41, 2.0, 20, 21)]


@pytest.mark.parametrize("nodes, tau, smallest, largest", SIZE_CASES)
def test_community_sizes_hold_every_node_within_the_bounds(nodes, tau, smallest, largest):
    np = pytest.importorskip("numpy")
    from commpare.tools import sparse_graphs

    for seed in range(20):
        sizes = sparse_graphs.community_sizes(np.random.default_rng(seed), nodes, tau,
                                              smallest, largest)
        assert sizes.sum() == nodes and sizes.min() >= smallest and sizes.max() <= largest
