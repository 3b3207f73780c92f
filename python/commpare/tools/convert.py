"""Convert a network into commpare's input files.

Reads an edge list, GML, GraphML or Pajek file and writes, into the output
directory:

  <name>          the network file: "node<TAB>neighbour" per adjacency entry,
                  nodes numbered 1..n, every edge in both directions, lines
                  grouped by node in the order 1, 2, 3, ..., neighbours
                  ascending, no repeats;
  nodes.tsv       the original label of every node and its number (header
                  line "label<TAB>node");
  community.txt   with --community-attr or --communities: "node<TAB>label"
                  for every node that has a community.

Weights are read as commpare.run reads them: the edge attribute --weight
(default "weight"; an edge list's third column) when some edge has it, written
as the network file's third column; --weight NONE reads none. Which of the two
happened is said on standard error. A GML, GraphML or Pajek edge without the
attribute weighs 1; an edge list gives the third column on every line or on
none (a line without it among weighted lines is refused).

Node numbers: the labels are sorted numerically when every label is an
integer (so 0-based and 1-based numberings both become 1..n in their own
order), otherwise as strings, and numbered 1, 2, 3, ... in that order.

Self-loops and repeated edges are dropped and counted on standard error. An
edge counts as repeated when the same ordered pair occurs again: an edge list
may give each edge once or in both directions, and a directed GML, GraphML or
Pajek graph's arcs a->b and b->a make one undirected edge, but an undirected
graph's parallel edges are repeats. Nodes left without an edge to another
node cannot be written in the network format; they are dropped with a
warning and left out of nodes.tsv and community.txt.

Community values: integers are written as they stand; when any value is not
an integer, the distinct values are numbered 1, 2, 3, ... in order of first
appearance (in node-number order for --community-attr, in file order for
--communities).

On any error the tool prints one line to standard error, exits with status
1 and leaves the output directory as it was.
"""

import argparse
import math
import os
import sys

from ..atomic import write_files
from .cli import add_weight_option, run_tool, weight_name
from ..formats import (FormatError, choose_format, integer_labels, network_text, number_nodes,
                      read_graph, read_label_pairs, two_columns, weight_note)
from ..wording import counted

ConversionError = FormatError


def communities_from_attribute(graph, cleaned, name, file_format, path):
    if file_format not in ("gml", "graphml"):
        raise ConversionError("--community-attr needs a GML or GraphML input")
    by_number = sorted(cleaned.numbers.items(), key=lambda item: item[1])
    present = [(label, number) for label, number in by_number if name in graph.attributes[label]]
    if not present:
        raise ConversionError(f"{path}: no node has the attribute '{name}'")
    missing = len(by_number) - len(present)
    if missing:
        warn(f"{counted(missing, 'node')} {'has' if missing == 1 else 'have'} no attribute "
             f"'{name}'; community.txt leaves {'it' if missing == 1 else 'them'} out")
    labels = integer_labels([graph.attributes[label][name] for label, _ in present])
    return [(number, label) for (_, number), label in zip(present, labels)]


def communities_from_file(cleaned, dropped, path):
    assigned = {}
    unknown = 0
    for number, label, community in read_label_pairs(path):
        if label in assigned:
            if assigned[label] != community:
                raise ConversionError(
                    f"{path}:{number}: node '{label}' is given community '{community}' "
                    f"after '{assigned[label]}'"
                )
            continue
        if label not in cleaned.numbers:
            if label not in dropped:
                unknown += 1
            continue
        assigned[label] = community
    if not assigned:
        raise ConversionError(f"{path}: names none of the network's nodes")
    if unknown:
        warn(f"{counted(unknown, 'label')} of {path} {'is not a node' if unknown == 1 else 'are not nodes'} "
             "of the network; ignored")
    missing = len(cleaned.numbers) - len(assigned)
    if missing:
        warn(f"{counted(missing, 'node')} {'has' if missing == 1 else 'have'} no community in "
             f"{path}; community.txt leaves {'it' if missing == 1 else 'them'} out")
    pairs = list(assigned.items())  # file order
    labels = integer_labels([community for _, community in pairs])
    return sorted((cleaned.numbers[label], value) for (label, _), value in zip(pairs, labels))


def warn(message):
    print(f"warning: {message}", file=sys.stderr)


def map_text(cleaned):
    for label in cleaned.numbers:
        if any(c in label for c in "\t\r\n"):
            raise ConversionError(f"node label {label!r} holds a tab or a line break")
    rows = sorted(cleaned.numbers.items(), key=lambda item: item[1])
    return two_columns(rows, header=("label", "node"))


def parse_arguments(argv, prog="python3 -m commpare convert"):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Convert an edge list, GML, GraphML or Pajek network into commpare's "
        "network file, a nodes.tsv map of original labels to node numbers and, on request, "
        "a community.txt.",
        epilog="Edge lists: one edge per line, two node labels separated by white space, "
        "tabs or a comma; a third column is the edge's weight (unless --weight NONE), further "
        "columns are ignored; lines starting with # or % "
        "are comments; a first line whose first two fields name columns (source, target, "
        "from, to, node1, node2, weight, in any case) is a header row. Node numbers follow the labels sorted numerically when all are "
        "integers, as strings otherwise. Self-loops, repeated edges and isolated nodes are "
        "dropped and reported on standard error.",
    )
    parser.add_argument("input", help="the network to convert")
    add_weight_option(parser, "each edge's weight is written as a third column, which "
                      "commpare --weights reads (1 for a GML, GraphML or Pajek edge without "
                      "the attribute; an edge list gives the third column on every line or "
                      "on none)")
    parser.add_argument("--out", required=True, metavar="DIR",
                        help="directory for the output files (created when missing)")
    parser.add_argument("--name", metavar="FILE",
                        help="name of the network file inside DIR (default: the input's "
                        "name with the extension .txt)")
    parser.add_argument("--format", metavar="FORMAT",
                        help="one of edgelist, gml, graphml, pajek (default: from the "
                        "extension: .gml, .graphml, .net or .paj; anything else is an "
                        "edge list)")
    parser.add_argument("--header", action="store_true",
                        help="the edge list's first line is a header row (one whose first "
                        "two fields name columns, such as source,target, is recognised "
                        "without it)")
    source = parser.add_mutually_exclusive_group()
    source.add_argument("--community-attr", metavar="NAME",
                        help="write community.txt from this node attribute (GML, GraphML)")
    source.add_argument("--communities", metavar="FILE",
                        help="write community.txt from FILE: lines 'label community' "
                        "(white space, tab or comma separated; # and %% comments)")
    return parser.parse_args(argv)


def convert(args):
    file_format = choose_format(args.input, args.format)
    name = args.name or os.path.splitext(os.path.basename(args.input))[0] + ".txt"
    if os.path.basename(name) != name or name in ("", ".", ".."):
        raise ConversionError(f"--name '{name}' must be a plain file name")
    if name in ("nodes.tsv", "community.txt"):
        raise ConversionError(f"--name '{name}' would clash with an output of the same name")
    weight = weight_name(args)
    graph = read_graph(args.input, file_format, True if args.header else None, weight)
    if graph.note:
        print(f"note: {graph.note}", file=sys.stderr)
    target = os.path.join(args.out, name)
    if os.path.exists(target) and os.path.samefile(target, args.input):
        raise ConversionError(f"{target}: the network file would overwrite the input; use --name")
    weights = graph.weights
    if weights is not None:
        for (u, v), value in zip(graph.edges, weights):
            if not (isinstance(value, (int, float)) and math.isfinite(value) and value > 0):
                raise ConversionError(f"{args.input}: edge ({u}, {v}) has weight {value!r}; "
                                      "weights must be finite numbers above 0")
    cleaned = number_nodes(graph.labels, graph.edges, weights=weights)
    files = [(name, network_text(cleaned.adjacency, weights=cleaned.weights)),
             ("nodes.tsv", map_text(cleaned))]
    if args.community_attr is not None:
        pairs = communities_from_attribute(graph, cleaned, args.community_attr, file_format,
                                           args.input)
    elif args.communities is not None:
        pairs = communities_from_file(cleaned, set(cleaned.isolated), args.communities)
    else:
        pairs = None
    if pairs is not None:
        files.append(("community.txt", two_columns(pairs)))

    print(f"note: {weight_note(args.input, file_format, weight, weights is not None)}",
          file=sys.stderr)
    if cleaned.self_loops:
        print(f"dropped {counted(cleaned.self_loops, 'self-loop')}", file=sys.stderr)
    if cleaned.repeats:
        print(f"dropped {counted(cleaned.repeats, 'repeated edge')}", file=sys.stderr)
    if cleaned.isolated:
        shown = ", ".join(cleaned.isolated[:5]) + (", ..." if len(cleaned.isolated) > 5 else "")
        warn(f"dropped {counted(len(cleaned.isolated), 'isolated node')} ({shown}); "
             "the network format cannot hold a node without edges")
    write_files(args.out, files)
    edges = cleaned.edge_count()
    written = ", ".join(name for name, _ in files)
    print(f"{args.input} ({file_format}): {counted(len(cleaned.numbers), 'node')}, "
          f"{counted(edges, 'edge')}; "
          f"wrote {written} in {args.out}")


def main(argv=None, prog="python3 -m commpare convert"):
    return run_tool(prog, convert, parse_arguments(argv, prog))

