"""python3 -m commpare run: the search on a network of any format, results in its own labels.

Reads the network (edge list with any node labels, each edge once or both
ways, # and % comments; GML; GraphML; Pajek), runs the search and writes into
the output folder, whole or not at all:

  <name>_<first>_<second>_result.json       the document the command line writes;
  <name>_<first>_<second>_communities.tsv   "node<TAB>community" in the network's
                                       own labels, for the answer of the selection:
                                       the reported member (max-distance), the
                                       member a rule chose (stable, knee), the
                                       first selected (max-modularity), or the
                                       member of highest Q (archive).
"""

import argparse
import os
import sys
import warnings

from ..atomic import write_files
from ..results import answer
from .cli import add_weight_option, positive_int, run_tool, weight_name
from ..formats import FORMATS, choose_format, first_line_note, two_columns, weight_note
from ..wording import counted


def parse_arguments(argv, prog):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Run commpare's search on a network of any format and write the JSON "
        "results and NAME_FIRST_SECOND_communities.tsv (node, community) in the network's own "
        "node labels, each objective pair's under its own names.")
    parser.add_argument("graph", help="the network: edge list, GML, GraphML or Pajek")
    parser.add_argument("--out", required=True, metavar="DIR",
                        help="folder for the results (created when missing)")
    parser.add_argument("--objectives", nargs=2, default=["16", "17"],
                        metavar=("FIRST", "SECOND"), help="two objectives, each an id or a "
                        "name of the table (conductance, modularity, ...; default 16 17)")
    parser.add_argument("--truth", metavar="ATTR_OR_FILE",
                        help="ground truth: a node attribute of the network, or a file of "
                        "'node community' lines; every member then gets an NMI")
    parser.add_argument("--reference", metavar="FILE",
                        help="reference file for the max-distance selection")
    parser.add_argument("--selection", default="max-modularity",
                        choices=["archive", "max-modularity", "max-distance", "stable", "knee"],
                        help="how the answer is picked (default: %(default)s); stable and "
                        "knee choose one member by a rule (see docs/answer-rules.md)")
    parser.add_argument("--header", action="store_true",
                        help="the edge list's first line is a header row (one whose first "
                        "two fields name columns, such as source,target, is recognised "
                        "without it)")
    parser.add_argument("--format", choices=FORMATS,
                        help="the network's format (default: from the extension)")
    add_weight_option(parser, "every objective then sums weights where it counts links")
    parser.add_argument("--archive-size", type=int, default=100)
    parser.add_argument("--population", type=positive_int, default=100)
    parser.add_argument("--generations", type=positive_int, default=100)
    parser.add_argument("--crossover", type=float, default=0.8)
    parser.add_argument("--mutation", type=float, default=0.2)
    parser.add_argument("--seed", type=int, help="0 .. 4294967295 (default: $COMMPARE_SEED "
                        "or a fresh seed, printed)")
    parser.add_argument("--threads", type=positive_int,
                        help="worker threads (default: the machine's)")
    parser.add_argument("--search", choices=["design", "guided"], default="guided",
                        help="guided (default) to find communities; design to reproduce the "
                        "published algorithm and study objective pairs under it")
    parser.add_argument("--converge", type=whole_number, metavar="K",
                        help="stop once K generations in a row have not moved the front's "
                        "convex hull; --generations stays the cap. 0 is off, as for the "
                        "binary's --converge and commpare.run's converge= (default: 3 for the "
                        "guided search, off for the design search)")
    return parser.parse_args(argv)


def whole_number(text):
    """argparse type: a whole number of at least 0."""
    try:
        value = int(text)
    except ValueError:
        value = -1
    if value < 0:
        raise argparse.ArgumentTypeError(f"'{text}' is not a whole number of generations "
                                         "(0 is off)")
    return value


def execute(args):
    with warnings.catch_warnings():
        warnings.simplefilter("always")
        warnings.showwarning = show_warning
        search(args)


def search(args):
    from .. import api

    header = True if args.header else None
    file_format = choose_format(args.graph, args.format)
    if file_format == "edgelist":
        note = first_line_note(args.graph, header)
        if note:
            print(f"note: {note}", file=sys.stderr)
    weight = weight_name(args)
    network = api.as_network(args.graph, args.format, header=header, weight=weight)
    result = api.run(network, tuple(args.objectives), archive_size=args.archive_size,
                     population=args.population, generations=args.generations,
                     crossover=args.crossover, mutation=args.mutation,
                     selection=args.selection, reference=args.reference,
                     ground_truth=args.truth, seed=args.seed, threads=args.threads,
                     search=args.search, converge=args.converge)
    # Said once the run has taken its inputs, so that a refused input stays one line.
    print(f"note: {weight_note(args.graph, file_format, weight, network.weighted)}",
          file=sys.stderr)
    first, second = result.parameters["objectives"]
    stem = os.path.basename(args.graph)
    json_name = f"{stem}_{first}_{second}_result.json"
    communities_name = f"{stem}_{first}_{second}_communities.tsv"
    files = [(json_name, result.to_json())]
    member, which = answer(result)
    if member is not None:
        for node in member.membership:
            if any(c in str(node) for c in "\t\r\n"):
                raise ValueError(f"node label {str(node)!r} holds a tab or a line break")
        files.append((communities_name, two_columns(member.membership.items(),
                                                     header=("node", "community"))))
    write_files(args.out, files)
    print(f"seed {result.seed}: {counted(len(result.archive), 'archive member')}, "
          f"{len(result.front)} on the front; wrote {json_name}"
          + (f" and {communities_name} ({which}, index {member.index}, "
             f"{counted(len(member.communities), 'community', 'communities')}, Q {member.Q:.6f})"
             if member is not None else f" (empty archive: no {communities_name})")
          + f" in {args.out}")


def main(argv=None, prog="python3 -m commpare run"):
    return run_tool(prog, execute, parse_arguments(argv, prog),
                    faults=(ValueError, TypeError, ImportError))


def show_warning(message, category, filename, lineno, file=None, line=None):
    print(f"warning: {message}", file=sys.stderr)
