"""The sweep's plan: which runs exist, where their files live and which seed each gets.

Shared by the Snakefile and the aggregation script so that both name every
file the same way. Paths:

  <results>/networks/<net>/network.txt, community.txt     generated benchmarks
  <results>/references/<net>/<first>_<second>/reference.txt  reference fronts
  <results>/runs/<net>/<first>_<second>/rep<k>/           one folder per run
  <results>/runs.csv, pairs.csv, figures/*.png            aggregates
"""

import functools
import itertools
import os
import re
import shlex
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "python"))
from commpare.binary import objective_table  # noqa: E402
from commpare.seeds import derived_seed  # noqa: E402,F401

MEASURE_TYPES = (0, 1, 2, 3, 4)
# How the runs and their reference fronts make candidates (commpare --search); the guided
# search by default, stopping as commpare.run does.
SEARCHES = ("design", "guided")
DEFAULT_SEARCH = "guided"
NETWORK_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*\Z")
PAIR_TEXT = re.compile(r"\s*(\d+)\s*[_,-]\s*(\d+)\s*\Z")
PARAMETER_NAMES = ("exit_type", "archive_size", "population_size", "generation_count",
                   "crossover_rate", "mutation_rate")
DEFAULT_PARAMETERS = {
    "exit_type": 1,
    "archive_size": 100,
    "population_size": 100,
    "generation_count": 50,
    "crossover_rate": 0.8,
    "mutation_rate": 0.2,
}


class ConfigError(ValueError):
    """A fault in the workflow configuration, named by its key."""


@functools.lru_cache(maxsize=None)
def objectives(commpare):
    """The objective table (id, name, what it measures, better) that the
    executable prints with --objectives."""
    try:
        return tuple(objective_table(commpare))
    except OSError as error:
        raise ConfigError(f"commpare: {commpare} --objectives failed: {error}") from None


def all_pairs(ids):
    return list(itertools.combinations(ids, 2))


def pair_name(first, second):
    return f"{first}_{second}"


def parse_pair(item, ids):
    """A pair given as [a, b] or as the text "a_b" (also "a-b", "a,b"), of the
    objective ids `ids` (None: any whole numbers)."""
    if isinstance(item, (list, tuple)) and len(item) == 2:
        first, second = item
    elif isinstance(item, str) and PAIR_TEXT.match(item):
        first, second = PAIR_TEXT.match(item).groups()
    else:
        raise ConfigError(f"pairs: '{item}' is not a pair (write [a, b] or \"a_b\")")
    try:
        first, second = int(first), int(second)
    except (TypeError, ValueError):
        raise ConfigError(f"pairs: '{item}' is not a pair of objective ids")
    for value in (first, second):
        if ids is not None and value not in ids:
            raise ConfigError(
                f"pairs: {value} is not an objective id (one of "
                f"{', '.join(map(str, ids))})"
            )
    if first == second:
        raise ConfigError(f"pairs: '{item}' pairs objective {first} with itself")
    return first, second


def parse_pairs(value, ids):
    if value is None or value == "all":
        return all_pairs(ids)
    if not isinstance(value, list) or not value:
        raise ConfigError("pairs: expected 'all' or a non-empty list of pairs")
    pairs = []
    for item in value:
        pair = parse_pair(item, ids)
        if pair not in pairs:
            pairs.append(pair)
    return pairs


def positive_int(section, key, value):
    if isinstance(value, bool) or not isinstance(value, int) or value < 1:
        raise ConfigError(f"{section}{key}: expected a positive integer, found '{value}'")
    return value


class Network:
    """One network of the sweep: a file (with its ground truth) or a generated benchmark."""

    def __init__(self, name, entry, results, base):
        if not NETWORK_NAME.match(str(name)):
            raise ConfigError(
                f"networks: name '{name}' must be letters, digits, '.', '_' or '-'"
            )
        if not isinstance(entry, dict):
            raise ConfigError(f"networks.{name}: expected a mapping")
        unknown = set(entry) - {"network", "communities", "benchmark", "measure"}
        if unknown:
            raise ConfigError(f"networks.{name}: unknown keys {', '.join(sorted(unknown))}")
        self.name = name
        self.benchmark = None
        if ("network" in entry) == ("benchmark" in entry):
            raise ConfigError(f"networks.{name}: give exactly one of 'network' and 'benchmark'")
        if "benchmark" in entry:
            arguments = entry["benchmark"]
            self.benchmark = shlex.split(arguments) if isinstance(arguments, str) else [
                str(a) for a in arguments]
            if not self.benchmark or self.benchmark[0] not in ("gn", "lfr"):
                raise ConfigError(f"networks.{name}.benchmark: must start with 'gn' or 'lfr'")
            if any(a.split("=")[0] in ("--out", "--name") for a in self.benchmark):
                raise ConfigError(f"networks.{name}.benchmark: --out and --name are set by "
                                  "the workflow")
            folder = os.path.join(results, "networks", name)
            self.network = os.path.join(folder, "network.txt")
            self.communities = os.path.join(folder, "community.txt")
            default_measure = 0
        else:
            self.network = os.path.join(base, str(entry["network"]))
            self.communities = (os.path.join(base, str(entry["communities"]))
                                if entry.get("communities") else None)
            default_measure = 0 if self.communities else 1
        self.measure = entry.get("measure", default_measure)
        if self.measure not in MEASURE_TYPES:
            raise ConfigError(f"networks.{name}.measure: expected one of 0 to 4, found "
                              f"'{self.measure}'")
        if self.measure == 0 and self.communities is None:
            raise ConfigError(f"networks.{name}: measure 0 needs 'communities' (its "
                              "community.txt)")


def find_commpare(configured, base, build_tree, environ=None, which=shutil.which):
    """The commpare executable the runs use, as an absolute path.

    In this order: the configuration's `commpare` (relative to base), the
    COMMPARE environment variable, `commpare` on PATH, then build_tree (the
    repository's build/src/commpare).
    """
    environ = os.environ if environ is None else environ
    if configured:
        return os.path.join(base, str(configured))
    if environ.get("COMMPARE"):
        return os.path.join(base, environ["COMMPARE"])
    found = which("commpare")
    if found:
        return os.path.abspath(found)
    if build_tree and os.access(build_tree, os.X_OK):
        return os.path.abspath(build_tree)
    raise ConfigError("commpare: not found; set the COMMPARE environment variable, put "
                      "commpare on PATH, or build it (make build)"
                      + (f" to {build_tree}" if build_tree else ""))


class Plan:
    """Everything the configuration decides, checked once."""

    def __init__(self, config, base=None, build_tree=None, environ=None):
        base = os.path.abspath(base or os.getcwd())
        self.results = os.path.join(base, str(config.get("results", "results")))
        self.commpare = find_commpare(config.get("commpare"), base, build_tree, environ)
        self.python = str(config.get("python", "/usr/bin/python3"))
        self.seed = config.get("seed", 1)
        if isinstance(self.seed, bool) or not isinstance(self.seed, int):
            raise ConfigError(f"seed: expected an integer, found '{self.seed}'")
        networks = config.get("networks")
        if not isinstance(networks, dict) or not networks:
            raise ConfigError("networks: expected a mapping of at least one network")
        self.networks = {name: Network(name, entry, self.results, base)
                         for name, entry in networks.items()}
        self.objective_ids = [row.id for row in objectives(self.commpare)]
        self.pairs = parse_pairs(config.get("pairs", "all"), self.objective_ids)
        self.repetitions = positive_int("", "repetitions", config.get("repetitions", 10))
        self.search = config.get("search", DEFAULT_SEARCH)
        if self.search not in SEARCHES:
            raise ConfigError(f"search: expected design or guided, found '{self.search}'")
        parameters = config.get("parameters") or {}
        unknown = set(parameters) - set(PARAMETER_NAMES)
        if unknown:
            raise ConfigError(f"parameters: unknown keys {', '.join(sorted(unknown))}")
        self.parameters = dict(DEFAULT_PARAMETERS, **parameters)
        for key in ("population_size", "generation_count"):
            positive_int("parameters.", key, self.parameters[key])
        reference = config.get("reference") or {}
        unknown = set(reference) - {"randomisations", "swaps_per_edge", "parameters"}
        if unknown:
            raise ConfigError(f"reference: unknown keys {', '.join(sorted(unknown))}")
        self.randomisations = positive_int("reference.", "randomisations",
                                           reference.get("randomisations", 5))
        self.swaps_per_edge = float(reference.get("swaps_per_edge", 10))
        overrides = reference.get("parameters") or {}
        unknown = set(overrides) - set(PARAMETER_NAMES)
        if unknown:
            raise ConfigError(f"reference.parameters: unknown keys {', '.join(sorted(unknown))}")
        self.reference_parameters = dict(self.parameters, **overrides)

    def runs(self):
        """(network, first, second, repetition) of every run, in table order."""
        return [(net, first, second, rep)
                for net in self.networks
                for first, second in self.pairs
                for rep in range(1, self.repetitions + 1)]

    def run_seed(self, net, first, second, rep):
        return derived_seed(self.seed, net, first, second, rep)

    def reference_seed(self, net):
        # One seed per network: every pair's reference front is then built on
        # the same randomised networks.
        return derived_seed(self.seed, net, "reference")

    def commpare_arguments(self, measure):
        """The options and arguments 1 to 13 of a sweep run, in the run's own folder: the
        sweep's search, with that search's default stop; every run is --strict, so that a run
        whose arguments or inputs only get a warning (a ground truth that misses nodes, an
        edge listed one way, ...) fails, named, instead of counting as a success."""
        p = self.parameters
        return ["--search", self.search, "--strict", p["exit_type"], p["archive_size"], p["population_size"], p["generation_count"],
                repr(float(p["crossover_rate"])), repr(float(p["mutation_rate"])),
                "network.txt", "reference.txt", measure, 2, 1]


def run_folder(results, net, first, second, rep):
    return os.path.join(results, "runs", net, pair_name(first, second), f"rep{rep}")


def run_label(net, first, second, rep):
    """How messages name one run: network, pair and repetition."""
    return f"network {net}, pair {pair_name(first, second)}, repetition {rep}"


def run_json(results, net, first, second, rep):
    return os.path.join(run_folder(results, net, first, second, rep),
                        f"network.txt_{first}_{second}_result.json")


def reference_file(results, net, first, second):
    return os.path.join(results, "references", net, pair_name(first, second), "reference.txt")
