"""python3 -m commpare reference-front: a reference file for maximum-distance selection.

Reads the network as `python3 -m commpare run` reads it (edge list, commpare's own format
among them, GML, GraphML, Pajek; --format, --header and --weight as there), makes
--randomisations degree-preserving randomisations of it and writes the fronts that commpare
finds on them as a reference file (see commpare.reference_front, which does the work). The
runs take run's options by run's names (--population, --generations, --crossover,
--mutation, --archive-size, --search, --threads; the older --population-size,
--generation-count, --crossover-rate and --mutation-rate still work).

On any error the tool prints one line to standard error, exits with status 1 and leaves the
output file as it was.
"""

import argparse
import os
import sys

from ..binary import find_binary
from ..formats import FORMATS
from ..reference import ReferenceFrontError, objective_ids, reference_front
from .cli import add_weight_option, positive_int, run_tool, weight_name


def parse_arguments(argv, prog):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Write a reference file for commpare's maximum-distance selection from the "
        "fronts that commpare finds on degree-preserving randomisations of the network.",
    )
    parser.add_argument("network", help="the network: edge list (commpare's format among "
                        "them), GML, GraphML or Pajek")
    parser.add_argument("pair", nargs="*", metavar="OBJECTIVE",
                        help="the two objectives, each an id or a name of the table (or give "
                        "--objectives; default 16 17)")
    parser.add_argument("--objectives", nargs=2, metavar=("FIRST", "SECOND"),
                        help="the two objectives, as run takes them")
    parser.add_argument("--out", required=True, metavar="FILE", help="the reference file to write")
    parser.add_argument("--commpare", default=find_binary(), metavar="BINARY",
                        help="the commpare executable (default: $COMMPARE, else commpare "
                        "on PATH, else build/src/commpare of this source tree)")
    parser.add_argument("--randomisations", type=positive_int, default=5, metavar="R",
                        help="number of randomised networks (default 5)")
    parser.add_argument("--seed", type=int, default=1,
                        help="seed from which every randomisation and run seed is derived "
                        "(default 1)")
    parser.add_argument("--work", metavar="DIR",
                        help="keep each randomisation's folder (network, console output, "
                        "results) under DIR; by default they go to a temporary folder")
    parser.add_argument("--swaps-per-edge", type=float, default=10.0, metavar="Q",
                        help="double edge swaps per edge in each randomisation (default 10)")
    parser.add_argument("--format", choices=FORMATS,
                        help="the network's format (default: from the extension)")
    parser.add_argument("--header", action="store_true",
                        help="the edge list's first line is a header row")
    add_weight_option(parser, "a weighted network's randomisations keep its weights and "
                      "are run with commpare --weights")
    parser.add_argument("--exit-type", type=int, default=1)
    parser.add_argument("--archive-size", type=int, default=100)
    parser.add_argument("--population", "--population-size", dest="population",
                        type=positive_int, default=100)
    parser.add_argument("--generations", "--generation-count", dest="generations",
                        type=positive_int, default=50)
    parser.add_argument("--crossover", "--crossover-rate", dest="crossover", type=float,
                        default=0.8)
    parser.add_argument("--mutation", "--mutation-rate", dest="mutation", type=float,
                        default=0.2)
    parser.add_argument("--search", choices=["design", "guided"], default="design",
                        help="the search of every run (default: %(default)s, the command "
                        "line's)")
    parser.add_argument("--threads", type=positive_int,
                        help="worker threads of every run (default: $COMMPARE_THREADS or "
                        "the machine's)")
    args = parser.parse_args(argv)
    if args.pair and args.objectives:
        parser.error("give the objectives as two arguments or as --objectives, not both")
    if args.pair and len(args.pair) != 2:
        parser.error(f"expected two objectives, got {len(args.pair)}")
    args.objectives = args.pair or args.objectives or ["16", "17"]
    try:
        args.objectives = objective_ids(args.objectives, os.path.abspath(args.commpare))
    except ReferenceFrontError:
        pass  # the executable cannot be run: the run reports it
    except (TypeError, ValueError) as error:
        parser.error(f"argument OBJECTIVE: {error}")
    return args


def build(args):
    if args.network == args.out:
        raise ReferenceFrontError(f"{args.out}: the reference file would overwrite the network")
    reference_front(
        args.network, args.objectives, args.out, randomisations=args.randomisations,
        seed=args.seed, weight=weight_name(args), file_format=args.format,
        header=True if args.header else None, archive_size=args.archive_size,
        population=args.population, generations=args.generations, crossover=args.crossover,
        mutation=args.mutation, search=args.search, threads=args.threads,
        exit_type=args.exit_type, swaps_per_edge=args.swaps_per_edge, binary=args.commpare,
        work=args.work)


def main(argv=None, prog="python3 -m commpare reference-front"):
    args = parse_arguments(sys.argv[1:] if argv is None else argv, prog)
    return run_tool(prog, build, args, label="")
