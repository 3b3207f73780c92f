"""What the command-line tools share: argument types and the one-line error report."""

import argparse
import sys

from .formats import FormatError


def positive_int(text):
    """argparse type: a whole number of at least 1."""
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"'{text}' is not a positive integer")
    return value


def run_tool(prog, action, args, label="error: "):
    """Calls action(args); an input fault becomes one line on standard error and status 1."""
    try:
        action(args)
    except FormatError as error:
        print(f"{prog}: {label}{error}", file=sys.stderr)
        return 1
    return 0
