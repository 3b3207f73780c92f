"""What the command-line tools share: argument types and the one-line error report."""

import argparse
import sys

from ..formats import FormatError


def positive_int(text):
    """argparse type: a whole number of at least 1."""
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"'{text}' is not a positive integer")
    return value


# The value of --weight that reads no weights.
NO_WEIGHT = "NONE"


def add_weight_option(parser, doing):
    """--weight NAME, as commpare.run's weight= takes it: "weight" by default, NONE for
    none. `doing` says what the tool does with the weights."""
    parser.add_argument("--weight", default="weight", metavar="NAME",
                        help="the edge attribute of a GML, GraphML or Pajek file that holds "
                        "the weights (an edge list: its third column), as commpare.run reads "
                        f"it; {doing} (default: %(default)s, when some edge has it; "
                        f"{NO_WEIGHT}: read no weights)")


def weight_name(args):
    """The weight= of the tool's --weight: None for NONE."""
    return None if args.weight == NO_WEIGHT else args.weight


def run_tool(prog, action, args, label="error: ", faults=(FormatError,)):
    """Calls action(args); a fault of the kinds `faults` names, or a failure to write the
    output folder args.out, becomes one line on standard error and status 1."""
    try:
        action(args)
    except faults as error:
        print(f"{prog}: {label}{error}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{prog}: {label}{getattr(args, 'out', '')}: cannot write: "
              f"{error.strerror or error}", file=sys.stderr)
        return 1
    return 0
