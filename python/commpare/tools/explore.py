"""python3 -m commpare explore: one self-contained HTML page to look at a run or a sweep.

  explore RESULT.json [--network FILE] [--reference FILE] [--out PAGE.html]
      the run's front (raw or rescaled values, reference points, the reported
      member), its resolution profile, each member's partition drawn on the
      network node by node for networks of up to 3,000 nodes (igraph's or
      networkx's force layout with a fixed seed when either is installed, else
      the page's own, in the browser), else its 300 largest communities drawn
      as nodes with a community-size histogram and the links between the 20
      largest communities; a second member compared with the first (NMI and
      community overlaps); each member's communities to download. Needs
      Python alone. Default page: the JSON's name with .html.
  explore RESULTS_DIR [--out PAGE.html] [--run-pages]
      a sweep's runs.csv and pairs.csv: the mean-Pearson heatmap, the NMI of the
      reported members per objective pair and network, and each cell's runs,
      linked to their own pages (written by --run-pages). Default page:
      RESULTS_DIR/explorer.html.

The page holds its data, its script and its style: it opens offline in any
browser and requests nothing.
"""

import argparse
import os
import sys

from ..atomic import write_text
from ..pages import ExploreError, run_page, sweep_page
from .cli import run_tool


# ---------------------------------------------------------------------------------------------
# Command line


def explore(args):
    if os.path.isdir(args.input):
        if args.network or args.reference:
            raise ExploreError("--network and --reference belong to a run's JSON, not to a "
                               "sweep's results folder")
        out = args.out or os.path.join(args.input, "explorer.html")
        text = sweep_page(args.input, args.run_pages)
    else:
        if args.run_pages:
            raise ExploreError("--run-pages belongs to a sweep's results folder")
        stem = args.input[:-5] if args.input.endswith(".json") else args.input
        out = args.out or stem + ".html"
        try:
            text = run_page(args.input, args.network, args.reference)
        except (KeyError, TypeError, IndexError) as error:
            raise ExploreError(f"{args.input}: unexpected content ({type(error).__name__}: "
                               f"{error})")
    write_text(out, text)
    print(f"wrote {out}")


def parse_arguments(argv, prog):
    parser = argparse.ArgumentParser(
        prog=prog, description="Write one self-contained HTML page to explore a run (its "
        "results JSON) or a sweep (its results folder, with runs.csv and pairs.csv).")
    parser.add_argument("input", help="a run's <network>_<first>_<second>_result.json, or a "
                        "sweep's results folder")
    parser.add_argument("--network", metavar="FILE", help="the run's network file (default: "
                        "the JSON's networkFile, looked up beside the JSON)")
    parser.add_argument("--reference", metavar="FILE", help="reference points to mark (default: "
                        "the JSON's referenceFile, looked up beside the JSON)")
    parser.add_argument("--out", metavar="PAGE.html", help="the page (default: the JSON's name "
                        "with .html, or explorer.html in the results folder)")
    parser.add_argument("--run-pages", action="store_true", help="for a sweep, also write each "
                        "run's page beside its JSON; the sweep page links to them")
    return parser.parse_args(argv)


def main(argv=None, prog="python3 -m commpare explore"):
    return run_tool(prog, explore, parse_arguments(sys.argv[1:] if argv is None else argv, prog))
