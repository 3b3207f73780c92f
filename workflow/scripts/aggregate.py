#!/usr/bin/env -S /usr/bin/python3
"""Gather the sweep's JSON results files into runs.csv and pairs.csv.

runs.csv, one row per run in plan order (network, pair, repetition):
  network, pair ("first_second"), first, second, repetition, search (that
  made the run: design or guided), seed, nmi (the reported solution's),
  best_nmi (highest NMI on the front), q, communities, distance (of the
  reported solution), front_size, hypervolume (of the run's front, in the
  space of all the runs' fronts of its network and pair, and of those of
  the sweeps given with --space-with; hypervolume.py),
  pearson (average correlation of the two objectives), elapsed_ms.
pairs.csv, one row per network and pair:
  network, pair, first, second, search, runs, then mean and standard
  deviation of nmi, best_nmi, q, hypervolume and pearson over the runs.

Numbers are written as Python's repr gives them, so they read back to the
very values of the JSON files. A value the run did not produce (no NMI under
measure type 1, a null in the JSON) is an empty field; means and deviations
are taken over the runs that have the value, the deviation being the sample
standard deviation (divisor n - 1), empty below two values.

A run's pair of results files is taken only when its JSON parses and records
the text file's size and SHA-256 as they are (check_pair.py), and, given
--search, only when the search its JSON records is that one; any other run
stops the aggregation, naming the run's folder.
"""

import argparse
import csv
import glob
import io
import json
import math
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweep  # noqa: E402
from check_pair import pair_problem  # noqa: E402
from commpare.atomic import write_text  # noqa: E402
from hypervolume import nondominated, shared_hypervolumes  # noqa: E402

RUN_COLUMNS = ["network", "pair", "first", "second", "repetition", "search", "seed", "nmi",
               "best_nmi", "q", "communities", "distance", "front_size", "hypervolume",
               "pearson", "elapsed_ms"]
SUMMARISED = ["nmi", "best_nmi", "q", "hypervolume", "pearson"]
PAIR_COLUMNS = ["network", "pair", "first", "second", "search", "runs"] + [
    f"{name}_{statistic}" for name in SUMMARISED for statistic in ("mean", "std")]


def finite(value):
    return value if isinstance(value, (int, float)) and math.isfinite(value) else None


def search_of(document):
    """The search that made the run, as its JSON records it."""
    return (document.get("options") or {}).get("search", "design")


def front_points(document):
    """The run's front: the raw values of its archive members that no other member's weakly
    dominate (finite pairs only)."""
    points = []
    for member in document["archive"]:
        raw = member.get("raw")
        if isinstance(raw, list) and len(raw) == 2 and all(finite(v) is not None for v in raw):
            points.append((raw[0], raw[1]))
    return nondominated(points)


def run_row(net, first, second, rep, document):
    reported = document.get("reported") or {}
    front = [finite(member.get("NMI")) for member in document["archive"]]
    front = [value for value in front if value is not None]
    return {
        "network": net,
        "pair": sweep.pair_name(first, second),
        "first": first,
        "second": second,
        "repetition": rep,
        "search": search_of(document),
        "seed": document["seed"],
        "nmi": finite(reported.get("NMI")),
        "best_nmi": max(front) if front else None,
        "q": finite(reported.get("Q")),
        "communities": reported.get("CommNum"),
        "distance": finite(reported.get("distance")),
        "front_size": len(document["archive"]),
        "hypervolume": None,  # set by add_hypervolumes, once every run is read
        "pearson": finite(document.get("pearsonAverage")),
        "elapsed_ms": document["elapsedMs"],
    }


def read_run(path):
    """(document, None) for a run whose results files are one whole pair, else (None, what is
    wrong)."""
    problem = pair_problem(path[:-len(".json")] + ".txt", path)
    if problem is not None:
        return None, problem
    try:
        with open(path, encoding="utf-8") as stream:
            return json.load(stream), None
    except (OSError, ValueError) as error:
        return None, f"{path}: {error}"


def other_fronts(folders, net, first, second):
    """The fronts of the runs of network `net` and pair (first, second) in other sweeps'
    results folders."""
    fronts = []
    for folder in folders:
        pattern = os.path.join(sweep.run_folder(folder, net, first, second, "*"),
                               f"network.txt_{first}_{second}_result.json")
        for path in sorted(glob.glob(pattern)):
            document, problem = read_run(path)
            if problem is not None:
                raise ValueError(problem)
            fronts.append(front_points(document))
    return fronts


def add_hypervolumes(rows, fronts, others=lambda net, first, second: []):
    """Sets each row's hypervolume: its front's (fronts[i] for rows[i]) in the space of all
    the fronts of its network and pair, and of others(network, first, second)."""
    groups = {}
    for i, row in enumerate(rows):
        groups.setdefault((row["network"], row["first"], row["second"]), []).append(i)
    for (net, first, second), members in groups.items():
        values = shared_hypervolumes([fronts[i] for i in members], others(net, first, second))
        for i, value in zip(members, values):
            rows[i]["hypervolume"] = value


def pair_rows(rows):
    groups = {}
    for row in rows:
        groups.setdefault((row["network"], row["first"], row["second"]), []).append(row)
    summary = []
    for (net, first, second), members in groups.items():
        row = {"network": net, "pair": sweep.pair_name(first, second), "first": first,
               "second": second, "search": "+".join(sorted({m["search"] for m in members})),
               "runs": len(members)}
        for name in SUMMARISED:
            values = [member[name] for member in members if member[name] is not None]
            row[f"{name}_mean"] = statistics.fmean(values) if values else None
            row[f"{name}_std"] = statistics.stdev(values) if len(values) > 1 else None
        summary.append(row)
    return summary


def cell(value):
    if value is None:
        return ""
    return repr(value) if isinstance(value, float) else str(value)


def write_csv(path, columns, rows):
    text = io.StringIO()
    writer = csv.writer(text, lineterminator="\n")
    writer.writerow(columns)
    for row in rows:
        writer.writerow([cell(row[column]) for column in columns])
    write_text(path, text.getvalue())


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--results", required=True, help="the sweep's results folder")
    parser.add_argument("--networks", nargs="+", required=True)
    parser.add_argument("--pairs", nargs="+", required=True, metavar="FIRST_SECOND")
    parser.add_argument("--repetitions", type=int, required=True)
    parser.add_argument("--search", choices=sweep.SEARCHES,
                        help="the search every run must have been made by (the workflow "
                        "gives its configuration's); without it any run is taken")
    parser.add_argument("--space-with", nargs="+", default=[], metavar="RESULTS",
                        help="other sweeps' results folders: their runs of each network and "
                        "pair join the space of the hypervolumes, so that both sweeps' figures "
                        "are on one scale")
    parser.add_argument("--runs-csv", required=True)
    parser.add_argument("--pairs-csv", required=True)
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_arguments(sys.argv[1:] if argv is None else argv)
    pairs = [sweep.parse_pair(text, None) for text in args.pairs]
    rows, fronts = [], []
    for net in args.networks:
        for first, second in pairs:
            for rep in range(1, args.repetitions + 1):
                path = sweep.run_json(args.results, net, first, second, rep)
                document, problem = read_run(path)
                if problem is not None:
                    print(f"aggregate.py: {problem}; remove {os.path.dirname(path)} and run the "
                          "workflow again to redo the run", file=sys.stderr)
                    return 1
                if args.search is not None and search_of(document) != args.search:
                    print(f"aggregate.py: {path}: made by the {search_of(document)} search, "
                          f"but the sweep's search is {args.search}; remove "
                          f"{os.path.dirname(path)} and run the workflow again to redo the "
                          "run", file=sys.stderr)
                    return 1
                rows.append(run_row(net, first, second, rep, document))
                fronts.append(front_points(document))
    try:
        add_hypervolumes(rows, fronts,
                         lambda net, first, second: other_fronts(args.space_with, net, first,
                                                                 second))
    except ValueError as error:
        print(f"aggregate.py: {error}", file=sys.stderr)
        return 1
    write_csv(args.runs_csv, RUN_COLUMNS, rows)
    write_csv(args.pairs_csv, PAIR_COLUMNS, pair_rows(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
