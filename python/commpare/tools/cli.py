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
