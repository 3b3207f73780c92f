"""python3 -m commpare SUBCOMMAND ...: the experimenter's tools in one command."""

import importlib
import sys

# subcommand -> (module, one-line description)
SUBCOMMANDS = {
    "run": ("run", "search a network of any format; JSON and communities out"),
    "convert": ("convert", "a network of any format into commpare's input files"),
    "benchmark": ("benchmark", "benchmark networks with known communities"),
    "plot": ("plot", "draw a run's front and communities from its JSON"),
    "reference-front": ("reference_front", "a reference file for maximum-distance selection"),
    "explore": ("explore", "one HTML page to explore a run's front or a sweep"),
}
PROG = "python3 -m commpare"


def usage():
    lines = [f"usage: {PROG} SUBCOMMAND [ARGUMENTS]", "", "subcommands:"]
    lines += [f"  {name:<16} {text}" for name, (_, text) in SUBCOMMANDS.items()]
    lines += ["", f"{PROG} SUBCOMMAND --help describes each one.",
              f"{PROG} --version prints the version."]
    return "\n".join(lines) + "\n"


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    if not argv or argv[0] in ("-h", "--help"):
        sys.stdout.write(usage())
        return 0 if argv else 2
    if argv[0] == "--version":
        from . import __version__

        sys.stdout.write(f"commpare {__version__}\n")
        return 0
    name, rest = argv[0], argv[1:]
    if name not in SUBCOMMANDS:
        sys.stderr.write(f"{PROG}: error: unknown subcommand '{name}' (expected one of "
                         f"{', '.join(SUBCOMMANDS)})\n")
        return 2
    module = importlib.import_module(f"commpare.tools.{SUBCOMMANDS[name][0]}")
    return module.main(rest, prog=f"{PROG} {name}")


if __name__ == "__main__":
    sys.exit(main())
