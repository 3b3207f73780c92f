"""The Snakemake sweep on its tiny configuration: every run, the tables, the figures, no reruns."""

import csv
import hashlib
import importlib.util
import json
import math
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import commpare_binary, load_sweep

ROOT = pathlib.Path(__file__).resolve().parents[2]
WORKFLOW = ROOT / "workflow"
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


sweep = load_sweep()


def load_hypervolume():
    """workflow/scripts/hypervolume.py, the sweep's hypervolume, as a module."""
    spec = importlib.util.spec_from_file_location(
        "hypervolume", WORKFLOW / "scripts" / "hypervolume.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


hypervolume = load_hypervolume()


def snakemake_command():
    # Debian's snakemake runs under /usr/bin/python3; another one on PATH may not.
    for candidate in ("/usr/bin/snakemake", shutil.which("snakemake")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    pytest.skip("snakemake is not installed (apt-get install snakemake)")


def tiny_config(binary, results):
    """workflow/tiny.yaml with its paths made absolute and results in the given folder."""
    yaml = pytest.importorskip("yaml", reason="python3-yaml (a dependency of snakemake) is missing")

    config = yaml.safe_load((WORKFLOW / "tiny.yaml").read_text())
    if binary is not None:
        config["commpare"] = str(binary)
    config["results"] = str(results)
    for entry in config["networks"].values():
        for key in ("network", "communities"):
            if key in entry:
                entry[key] = str(ROOT / entry[key])
    return config


class Sweep:
    def __init__(self, folder, config, first, second):
        self.folder = folder
        self.config = config
        self.plan = sweep.Plan(config, base=folder)
        self.results = pathlib.Path(self.plan.results)
        self.first = first  # the CompletedProcess of the first invocation
        self.second = second  # and of the second, on the finished sweep

    def run_folder(self, net, first, second, rep):
        return pathlib.Path(sweep.run_folder(str(self.results), net, first, second, rep))

    def document(self, net, first, second, rep):
        path = sweep.run_json(str(self.results), net, first, second, rep)
        return json.loads(pathlib.Path(path).read_text())

    def table(self, name):
        with open(self.results / name, newline="") as stream:
            return list(csv.DictReader(stream))


def invoke(command, folder, config_path, binary):
    # The configuration names no commpare: the workflow takes $COMMPARE.
    return subprocess.run(
        [command, "--snakefile", str(WORKFLOW / "Snakefile"), "--configfile", str(config_path),
         "--directory", str(folder), "--cores", "2"],
        capture_output=True, text=True, timeout=600, env=dict(os.environ, COMMPARE=str(binary)))


@pytest.fixture(scope="module")
def tiny(tmp_path_factory):
    binary = commpare_binary()
    command = snakemake_command()
    folder = tmp_path_factory.mktemp("sweep")
    config = tiny_config(None, folder / "results")
    config_path = folder / "config.yaml"
    config_path.write_text(json.dumps(config, indent=1))  # JSON is YAML too
    first = invoke(command, folder, config_path, binary)
    assert first.returncode == 0, first.stderr[-3000:]
    stamps = {path: path.stat().st_mtime_ns for path in (folder / "results").rglob("*")}
    second = invoke(command, folder, config_path, binary)
    config["commpare"] = str(binary)
    result = Sweep(folder, config, first, second)
    result.stamps_before_second = stamps
    return result


def test_tiny_configuration_is_tiny_and_covers_two_networks():
    plan = sweep.Plan(tiny_config(commpare_binary(), "results"))
    assert len(plan.networks) == 2 and len(plan.pairs) == 3 and plan.repetitions == 2
    assert {n.measure for n in plan.networks.values()} == {0, 4}


def test_every_run_has_its_results_files_and_the_tables_and_figures_exist(tiny):
    runs = tiny.plan.runs()
    assert len(runs) == 2 * 3 * 2
    for net, first, second, rep in runs:
        folder = tiny.run_folder(net, first, second, rep)
        for suffix in ("json", "txt"):
            assert (folder / f"network.txt_{first}_{second}_result.{suffix}").is_file()
        # The attempt folder the run worked in is gone once its files moved out.
        assert not list(folder.glob("attempt.*")), folder
    assert (tiny.results / "runs.csv").is_file()
    assert (tiny.results / "pairs.csv").is_file()
    figures = ["pearson_heatmap.png"] + [f"nmi_{net}.png" for net in tiny.plan.networks]
    for name in figures:
        data = (tiny.results / "figures" / name).read_bytes()
        assert data.startswith(PNG_MAGIC) and len(data) > 1000, name


def number(text):
    return None if text == "" else float(text)


def test_runs_csv_rows_agree_with_the_runs_json(tiny):
    rows = tiny.table("runs.csv")
    assert [(r["network"], int(r["first"]), int(r["second"]), int(r["repetition"]))
            for r in rows] == tiny.plan.runs()
    measures = {net: network.measure for net, network in tiny.plan.networks.items()}
    parameters = tiny.config["parameters"]
    for row in rows:
        net, first, second, rep = (row["network"], int(row["first"]), int(row["second"]),
                                   int(row["repetition"]))
        document = tiny.document(net, first, second, rep)
        arguments = document["arguments"]
        assert (arguments["firstObjective"], arguments["secondObjective"]) == (first, second)
        assert arguments["selectionType"] == 2
        assert arguments["measureType"] == measures[net]
        assert arguments["populationSize"] == parameters["population_size"]
        assert arguments["generationCount"] == parameters["generation_count"]
        assert arguments["archiveSize"] == parameters["archive_size"]
        assert row["pair"] == f"{first}_{second}"
        reported = document["reported"]
        assert int(row["seed"]) == document["seed"]
        assert number(row["nmi"]) == reported["NMI"]
        assert number(row["q"]) == reported["Q"]
        assert int(row["communities"]) == reported["CommNum"]
        assert number(row["distance"]) == reported["distance"]
        assert number(row["pearson"]) == document["pearsonAverage"]
        assert int(row["elapsed_ms"]) == document["elapsedMs"]
        assert int(row["front_size"]) == len(document["archive"])
        # The sweep's search made the run (guided unless configured), stopping by its default.
        assert row["search"] == document["options"]["search"] == "guided"
        assert document["options"]["converge"] == 3 and "stop" in document
        assert number(row["best_nmi"]) == max(m["NMI"] for m in document["archive"])
        # Both networks have a ground truth here, so every run has an NMI.
        assert 0.0 <= number(row["nmi"]) <= 1.0


def plain_mean_and_deviation(values):
    mean = sum(values) / len(values)
    deviation = math.sqrt(sum((v - mean) * (v - mean) for v in values) / (len(values) - 1))
    return mean, deviation


def test_pairs_csv_holds_mean_and_deviation_of_each_pairs_runs(tiny):
    runs = tiny.table("runs.csv")
    pairs = tiny.table("pairs.csv")
    assert [(p["network"], int(p["first"]), int(p["second"])) for p in pairs] == [
        (net, first, second) for net in tiny.plan.networks for first, second in tiny.plan.pairs]
    for pair in pairs:
        members = [r for r in runs if (r["network"], r["pair"]) == (pair["network"], pair["pair"])]
        assert int(pair["runs"]) == len(members) == 2
        assert pair["search"] == "guided"
        for name in ("nmi", "q", "pearson", "best_nmi", "hypervolume"):
            mean, deviation = plain_mean_and_deviation([float(r[name]) for r in members])
            assert float(pair[f"{name}_mean"]) == pytest.approx(mean, rel=1e-12, abs=1e-15)
            assert float(pair[f"{name}_std"]) == pytest.approx(deviation, rel=1e-9, abs=1e-15)


def test_repetitions_get_different_seeds_which_the_runs_used(tiny):
    rows = tiny.table("runs.csv")
    seeds = {}
    for row in rows:
        seeds.setdefault((row["network"], row["pair"]), []).append(int(row["seed"]))
        folder = tiny.run_folder(row["network"], row["first"], row["second"], row["repetition"])
        said = re.search(r"^seed: (\d+)$", (folder / "stderr.txt").read_text(), re.M)
        assert said and said.group(1) == row["seed"]
    for key, values in seeds.items():
        assert len(set(values)) == len(values) == 2, key
    assert len({s for values in seeds.values() for s in values}) == len(rows)


def test_each_run_works_in_its_own_folder_with_its_network_and_ground_truth(tiny):
    karate_truth = (ROOT / "examples" / "karate" / "community.txt").read_text()
    for net, first, second, rep in tiny.plan.runs():
        folder = tiny.run_folder(net, first, second, rep)
        network = tiny.plan.networks[net]
        assert (folder / "network.txt").read_text() == pathlib.Path(network.network).read_text()
        if net == "karate":
            assert (folder / "community.txt").read_text() == karate_truth
        reference = pathlib.Path(sweep.reference_file(str(tiny.results), net, first, second))
        assert (folder / "reference.txt").read_text() == reference.read_text()
    generated = tiny.results / "networks" / "gn-zout4"
    assert len((generated / "community.txt").read_text().splitlines()) == 128


def test_reference_fronts_hold_every_randomisation_and_set_the_distances(tiny):
    randomisations = tiny.plan.randomisations
    for net in tiny.plan.networks:
        for first, second in tiny.plan.pairs:
            path = pathlib.Path(sweep.reference_file(str(tiny.results), net, first, second))
            lines = path.read_text().splitlines()
            assert lines[0] == "randomisation archive first second communities"
            records = [line.split() for line in lines[1:]]
            assert all(len(r) == 5 for r in records)
            assert {int(r[0]) for r in records} == set(range(1, randomisations + 1))
            points = [(float(r[2]), float(r[3])) for r in records]
            for rep in range(1, tiny.plan.repetitions + 1):
                document = tiny.document(net, first, second, rep)
                reported = document["reported"]
                x, y = document["archive"][reported["index"]]["rescaled"]
                nearest = min(math.sqrt((x - a) ** 2 + (y - b) ** 2) for a, b in points)
                assert reported["distance"] == pytest.approx(nearest, rel=1e-12, abs=1e-12)


def test_reference_fronts_are_made_by_the_sweeps_search(tiny):
    for net in tiny.plan.networks:
        for first, second in tiny.plan.pairs:
            folder = pathlib.Path(sweep.reference_file(str(tiny.results), net, first, second)).parent
            documents = sorted(folder.glob(f"randomisation_*/network.txt_{first}_{second}_result.json"))
            assert len(documents) == tiny.plan.randomisations
            for path in documents:
                options = json.loads(path.read_text())["options"]
                assert (options["search"], options["converge"]) == ("guided", 3), path


def run_front(document):
    """The raw values of the archive members that no other member weakly dominates."""
    points = [tuple(m["raw"]) for m in document["archive"]]
    return [p for p in points
            if not any(q != p and q[0] <= p[0] and q[1] <= p[1] for q in points)]


def plain_hypervolumes(fronts, space):
    """Each front's area in the space of the fronts `space`, from the definitions."""
    every = [p for front in space for p in front]
    low = [min(p[k] for p in every) for k in (0, 1)]
    span = [max(p[k] for p in every) - low[k] or 1.0 for k in (0, 1)]
    return [plain_area([((x - low[0]) / span[0], (y - low[1]) / span[1]) for x, y in front])
            for front in fronts]


def plain_area(points, reference=1.1):
    """The area of the union of the boxes [x, reference] x [y, reference] over the points,
    summed over the strips between consecutive distinct x values: each strip's height is
    set by the lowest y of the points at or left of it."""
    xs = sorted({x for x, _ in points if x < reference} | {reference})
    area = 0.0
    for left, right in zip(xs, xs[1:]):
        lowest = min((y for x, y in points if x <= left), default=reference)
        area += (right - left) * max(reference - lowest, 0.0)
    return area


def test_each_run_has_its_fronts_hypervolume_in_the_space_of_its_network_and_pair(tiny):
    rows = tiny.table("runs.csv")
    for net in tiny.plan.networks:
        for first, second in tiny.plan.pairs:
            members = [r for r in rows if (r["network"], r["pair"]) == (net, f"{first}_{second}")]
            fronts = [run_front(tiny.document(net, first, second, int(row["repetition"])))
                      for row in members]
            for row, expected in zip(members, plain_hypervolumes(fronts, fronts)):
                assert float(row["hypervolume"]) == pytest.approx(expected, rel=1e-12,
                                                                  abs=1e-15)
                assert 0.0 < float(row["hypervolume"]) <= 1.1 * 1.1


def test_aggregation_refuses_a_run_of_another_search(tiny, tmp_path):
    done = subprocess.run(
        ["/usr/bin/python3", str(WORKFLOW / "scripts" / "aggregate.py"), "--results",
         str(tiny.results), "--networks", *tiny.plan.networks, "--pairs",
         *(sweep.pair_name(a, b) for a, b in tiny.plan.pairs),
         "--repetitions", str(tiny.plan.repetitions), "--search", "design",
         "--runs-csv", str(tmp_path / "runs.csv"), "--pairs-csv", str(tmp_path / "pairs.csv")],
        capture_output=True, text=True, timeout=120)
    net, first, second, rep = tiny.plan.runs()[0]
    assert done.returncode == 1
    assert done.stderr.rstrip() == (
        f"aggregate.py: {sweep.run_json(str(tiny.results), net, first, second, rep)}: made by "
        f"the guided search, but the sweep's search is design; remove "
        f"{sweep.run_folder(str(tiny.results), net, first, second, rep)} and run the workflow "
        "again to redo the run")
    assert not (tmp_path / "runs.csv").exists()


def test_second_invocation_runs_nothing(tiny):
    assert tiny.second.returncode == 0, tiny.second.stderr[-3000:]
    assert "Nothing to be done" in tiny.second.stderr + tiny.second.stdout
    assert not re.search(r"^\s*(local)?rule \w+:", tiny.second.stderr, re.M)
    for path, stamp in tiny.stamps_before_second.items():
        assert path.stat().st_mtime_ns == stamp, path


def test_aggregation_refuses_a_pair_whose_text_the_json_does_not_record(tiny, tmp_path):
    results = tmp_path / "results"
    shutil.copytree(tiny.results / "runs", results / "runs", symlinks=True)
    net, first, second, rep = tiny.plan.runs()[-1]
    folder = results / "runs" / net / f"{first}_{second}" / f"rep{rep}"
    with open(folder / f"network.txt_{first}_{second}_result.txt", "a") as text:
        text.write("a line from another run\n")
    done = subprocess.run(
        ["/usr/bin/python3", str(WORKFLOW / "scripts" / "aggregate.py"), "--results", str(results),
         "--networks", *tiny.plan.networks, "--pairs",
         *(sweep.pair_name(a, b) for a, b in tiny.plan.pairs),
         "--repetitions", str(tiny.plan.repetitions), "--runs-csv", str(tmp_path / "runs.csv"),
         "--pairs-csv", str(tmp_path / "pairs.csv")], capture_output=True, text=True, timeout=120)
    assert done.returncode == 1
    assert "the two files are not from one run" in done.stderr
    assert done.stderr.rstrip().endswith(
        f"remove {folder} and run the workflow again to redo the run")
    assert not (tmp_path / "runs.csv").exists()


def test_a_run_that_only_warns_fails_the_sweep_named(tmp_path):
    """Every sweep run is --strict: a ground truth numbered from 0 (so node 34 has no label)
    makes a run that would warn and write junk fail, and the sweep names it."""
    binary = commpare_binary()
    command = snakemake_command()
    truth = [line.split("\t") for line in
             (ROOT / "examples" / "karate" / "community.txt").read_text().splitlines()]
    (tmp_path / "zero.txt").write_text("".join(f"{int(node) - 1}\t{label}\n"
                                               for node, label in truth))
    config = tiny_config(None, tmp_path / "results")
    config["networks"] = {"shifted": {"network": str(ROOT / "examples" / "karate" / "karate.txt"),
                                      "communities": str(tmp_path / "zero.txt"), "measure": 0}}
    config.update(pairs=["16_17"], repetitions=1)
    config["reference"]["randomisations"] = 1
    config_path = tmp_path / "config.yaml"
    config_path.write_text(json.dumps(config, indent=1))
    done = invoke(command, tmp_path, config_path, binary)
    assert done.returncode != 0
    folder = sweep.run_folder(str(tmp_path / "results"), "shifted", 16, 17, 1)
    named = re.search(r"sweep run failed: network shifted, pair 16_17, repetition 1: commpare "
                      r"exited with status 2: commpare: error \(--strict\): (.*) \(console output "
                      r"in (.*)\)", done.stderr)
    assert named, done.stderr[-3000:]
    assert "community.txt" in named.group(1) and named.group(2) == folder
    assert not list(pathlib.Path(folder).glob("network.txt_*"))


def test_a_design_sweep_runs_and_references_the_design_search_every_generation(tiny, tmp_path):
    binary = commpare_binary()
    command = snakemake_command()
    config = tiny_config(None, tmp_path / "results")
    config["networks"] = {"karate": config["networks"]["karate"]}
    config.update(pairs=["16_17"], repetitions=2, search="design")
    config["reference"]["randomisations"] = 1
    config_path = tmp_path / "config.yaml"
    config_path.write_text(json.dumps(config, indent=1))
    done = invoke(command, tmp_path, config_path, binary)
    assert done.returncode == 0, done.stderr[-3000:]
    results = str(tmp_path / "results")
    with open(tmp_path / "results" / "runs.csv", newline="") as stream:
        rows = list(csv.DictReader(stream))
    assert [row["search"] for row in rows] == ["design", "design"]
    for rep in (1, 2):
        document = json.loads(pathlib.Path(sweep.run_json(results, "karate", 16, 17, rep))
                              .read_text())
        assert document["options"]["search"] == "design"
        assert "converge" not in document["options"] and "stop" not in document
        assert document["generationsRun"] == config["parameters"]["generation_count"]
    reference = pathlib.Path(sweep.reference_file(results, "karate", 16, 17)).parent
    made = json.loads((reference / "randomisation_1" / "network.txt_16_17_result.json")
                      .read_text())
    assert made["options"]["search"] == "design" and "stop" not in made
    assert all(0.0 < float(row["hypervolume"]) <= 1.1 * 1.1 for row in rows)

    # Gathered again with the tiny (guided) sweep's runs of karate and 16_17 in the space,
    # the design runs' figures are on the guided runs' scale.
    done = subprocess.run(
        ["/usr/bin/python3", str(WORKFLOW / "scripts" / "aggregate.py"), "--results", results,
         "--networks", "karate", "--pairs", "16_17", "--repetitions", "2", "--search", "design",
         "--space-with", str(tiny.results), "--runs-csv", str(tmp_path / "shared.csv"),
         "--pairs-csv", str(tmp_path / "shared-pairs.csv")],
        capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    with open(tmp_path / "shared.csv", newline="") as stream:
        shared = [float(row["hypervolume"]) for row in csv.DictReader(stream)]
    design = [run_front(json.loads(pathlib.Path(sweep.run_json(results, "karate", 16, 17, rep))
                                   .read_text())) for rep in (1, 2)]
    guided = [run_front(tiny.document("karate", 16, 17, rep)) for rep in (1, 2)]
    assert shared == pytest.approx(plain_hypervolumes(design, design + guided), rel=1e-12,
                                   abs=1e-15)


# (case, points in the normalised space, hypervolume to the reference point 1.1)
HAND_WORKED_AREAS = [
    ("nothing", [], 0.0),
    ("the origin alone", [(0.0, 0.0)], 1.1 * 1.1),
    ("two ends", [(0.0, 1.0), (1.0, 0.0)], 1.0 * 0.1 + 0.1 * 1.1),
    ("a knee between them", [(0.0, 1.0), (0.5, 0.5), (1.0, 0.0)],
     0.5 * 0.1 + 0.5 * 0.6 + 0.1 * 1.1),
    ("dominated points and repeats add nothing",
     [(0.5, 0.5), (0.0, 1.0), (0.6, 0.7), (0.5, 0.5), (1.0, 1.0)], 0.5 * 0.1 + 0.6 * 0.6),
    ("a point beyond the reference adds nothing", [(0.0, 1.0), (1.2, 0.0)], 1.1 * 0.1),
    ("a point on the reference adds nothing", [(1.1, 0.0)], 0.0),
]


@pytest.mark.parametrize("points, area", [c[1:] for c in HAND_WORKED_AREAS],
                         ids=[c[0] for c in HAND_WORKED_AREAS])
def test_hypervolume_of_hand_worked_fronts(points, area):
    assert hypervolume.hypervolume(points) == pytest.approx(area, rel=1e-12, abs=1e-15)
    assert plain_area(points) == pytest.approx(area, rel=1e-12, abs=1e-15)


def test_the_space_is_the_range_of_every_front_of_the_network_and_pair():
    # Raw fronts: x from 2 to 4 (span 2), y from 6 to 10 (span 4). Run A's (2, 10) maps to
    # (0, 1), run B's (4, 6) to (1, 0) and (3, 8) to (0.5, 0.5).
    a, b = [(2.0, 10.0)], [(4.0, 6.0), (3.0, 8.0)]
    hv_a, hv_b, hv_none = hypervolume.shared_hypervolumes([a, b, []])
    assert hv_a == pytest.approx(1.1 * 0.1, rel=1e-12)
    assert hv_b == pytest.approx(0.5 * 0.6 + 0.1 * 1.1, rel=1e-12)
    assert hv_none is None
    # The figures do not depend on the units: scaling an objective leaves them as they were.
    scaled = hypervolume.shared_hypervolumes([[(x * 1000, y) for x, y in f] for f in (a, b)])
    assert scaled == pytest.approx([hv_a, hv_b], rel=1e-12)
    # An objective that takes one value over all fronts is only shifted: every front lies
    # on y = 0, at x 0.5, 0 and 1.
    flat = hypervolume.shared_hypervolumes([[(1.0, 5.0)], [(0.0, 5.0)], [(2.0, 5.0)]])
    assert flat == pytest.approx([0.6 * 1.1, 1.1 * 1.1, 0.1 * 1.1], rel=1e-12, abs=1e-15)


@pytest.mark.parametrize("change, message", [
    ({"search": "fast"}, "search: expected design or guided, found 'fast'"),
    ({"pairs": ["16_16"]}, "pairs: '16_16' pairs objective 16 with itself"),
    ({"pairs": [[3, 12]]}, "pairs: 12 is not an objective id"),
    ({"pairs": ["17"]}, "pairs: '17' is not a pair"),
    ({"repetitions": 0}, "repetitions: expected a positive integer, found '0'"),
    ({"networks": {"a/b": {"network": "x.txt"}}}, "networks: name 'a/b' must be letters"),
    ({"networks": {"x": {"network": "x.txt", "measure": 0}}},
     "networks.x: measure 0 needs 'communities'"),
    ({"networks": {"x": {"benchmark": "gn --zout 4 --out y"}}},
     "networks.x.benchmark: --out and --name are set by the workflow"),
    ({"parameters": {"population": 5}}, "parameters: unknown keys population"),
])
def test_configuration_faults_name_their_key(change, message):
    config = dict(tiny_config(commpare_binary(), "results"), **change)
    with pytest.raises(sweep.ConfigError) as error:
        sweep.Plan(config)
    assert str(error.value).startswith(message)


def test_all_pairs_are_the_78_unordered_pairs_smaller_id_first():
    plan = sweep.Plan({"networks": {"k": {"network": "k.txt"}}, "commpare": str(commpare_binary())})
    assert len(plan.pairs) == len(set(plan.pairs)) == 78
    assert all(a < b for a, b in plan.pairs)
    assert {x for pair in plan.pairs for x in pair} == {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17}


@pytest.mark.parametrize("configured, environ, on_path, built, expected", [
    ("bin/configured", {"COMMPARE": "/opt/env"}, "/usr/local/bin/commpare", True,
     "{base}/bin/configured"),
    (None, {"COMMPARE": "/opt/env"}, "/usr/local/bin/commpare", True, "/opt/env"),
    (None, {"COMMPARE": "relative/commpare"}, None, True, "{base}/relative/commpare"),
    (None, {"COMMPARE": ""}, "/usr/local/bin/commpare", True, "/usr/local/bin/commpare"),
    (None, {}, None, True, "{built}"),
    (None, {}, None, False, None),
])
def test_commpare_is_the_configured_one_then_COMMPARE_then_PATH_then_the_build_tree(
        tmp_path, configured, environ, on_path, built, expected):
    build_tree = tmp_path / "build" / "src" / "commpare"
    if built:
        build_tree.parent.mkdir(parents=True)
        build_tree.write_text("#!/bin/sh\n")
        build_tree.chmod(0o755)
    base = tmp_path / "work"
    arguments = (configured, str(base), str(build_tree), environ, lambda name: on_path)
    if expected is None:
        with pytest.raises(sweep.ConfigError) as error:
            sweep.find_commpare(*arguments)
        assert str(error.value).startswith("commpare: not found; set the COMMPARE environment")
        assert str(build_tree) in str(error.value)
    else:
        assert sweep.find_commpare(*arguments) == expected.format(base=base, built=build_tree)


# scripts/run_in_folder.sh with a stand-in commpare that writes its results
# files (the JSON cut short unless the run succeeds), then ends as told.
# A whole JSON records the text's size and SHA-256, as commpare's does.
TEXT_SHA256 = hashlib.sha256(b"text").hexdigest()
FAKE_COMMPARE = """#!/bin/sh
echo "seed: $COMMPARE_SEED threads: $COMMPARE_THREADS" >&2
test -e network.txt && test -e reference.txt || { echo "inputs missing" >&2; exit 3; }
printf 'text' > network.txt_8_9_result.txt
printf '{"seed": ' > network.txt_8_9_result.json
whole='1, "resultsText": {"file": "network.txt_8_9_result.txt", "bytes": 4, "sha256": "%s"}}'
case "$1" in
  ok) printf "$whole" >> network.txt_8_9_result.json ;;
  fail) echo "commpare: network.txt:3: bad line" >&2; exit 1 ;;
  killed) kill -9 $$ ;;
  no-json) rm network.txt_8_9_result.json ;;
  cut-short) ;;
  other-text) printf "$whole" >> network.txt_8_9_result.json; printf 'text2' > network.txt_8_9_result.txt ;;
esac
""" % TEXT_SHA256


@pytest.mark.parametrize("how, message", [
    ("ok", None),
    ("fail", "commpare exited with status 1: commpare: network.txt:3: bad line"),
    ("killed", "commpare was ended by signal 9: seed: 5 threads: 1"),
    ("no-json", "commpare wrote no results file: seed: 5 threads: 1"),
    # Exit status 0, but the pair is not whole.
    ("cut-short", "commpare's results files are not one whole pair (network.txt_8_9_result.json: "
                  "Expecting value: line 1 column 10 (char 9)): seed: 5 threads: 1"),
    ("other-text", "commpare's results files are not one whole pair (network.txt_8_9_result.txt: "
                   "5 bytes that do not match the 4 bytes and SHA-256 that "
                   "network.txt_8_9_result.json records: the two files are not from one run): "
                   "seed: 5 threads: 1"),
])
def test_a_run_moves_its_results_into_its_folder_only_when_it_succeeded(tmp_path, how, message):
    fake = tmp_path / "commpare"
    fake.write_text(FAKE_COMMPARE)
    fake.chmod(0o755)
    folder = tmp_path / "runs" / "x" / "8_9" / "rep1"
    folder.mkdir(parents=True)
    # What an interrupted earlier attempt left behind.
    (folder / "attempt.old").mkdir()
    (folder / "network.txt_8_9_result.json").write_text('{"se')
    reference = tmp_path / "reference.txt"
    reference.write_text("randomisation archive first second communities\n")
    result = subprocess.run(
        [str(WORKFLOW / "scripts" / "run_in_folder.sh"), "network x, pair 8_9, repetition 1",
         str(folder), str(ROOT / "examples" / "karate" / "karate.txt"), "-", str(reference), "5",
         str(fake), how],
        capture_output=True, text=True, timeout=60, env=dict(os.environ, COMMPARE_THREADS="1"))
    results = sorted(p.name for p in folder.glob("network.txt_*"))
    assert not list(folder.glob("attempt.*"))
    assert (folder / "stderr.txt").read_text().startswith("seed: 5 threads: 1\n")
    if message is None:
        assert (result.returncode, result.stderr) == (0, "")
        assert results == ["network.txt_8_9_result.json", "network.txt_8_9_result.txt"]
        assert json.loads((folder / "network.txt_8_9_result.json").read_text())["seed"] == 1
        assert (folder / "reference.txt").read_text() == reference.read_text()
        assert os.readlink(folder / "network.txt") == str(ROOT / "examples/karate/karate.txt")
    else:
        assert result.returncode == 1
        # The script's own line comes last (bash may first say that a child was killed).
        assert result.stderr.splitlines()[-1] == (
            f"sweep run failed: network x, pair 8_9, repetition 1: {message} "
            f"(console output in {folder})")
        assert results == []
