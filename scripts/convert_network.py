#!/usr/bin/env -S /usr/bin/python3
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

On any error the script prints one line to standard error, exits with status
1 and leaves the output directory as it was.
"""

import argparse
import os
import re
import sys
import tempfile

FORMATS = ("edgelist", "gml", "graphml", "pajek")
EXTENSIONS = {".gml": "gml", ".graphml": "graphml", ".net": "pajek", ".paj": "pajek"}
INTEGER = re.compile(r"[+-]?[0-9]+\Z")
INT_LIMIT = 2**31 - 1
SEPARATORS = re.compile(r"[\s,]+")


class ConversionError(Exception):
    """An input fault, reported as one line."""


class Graph:
    """The edges of the input as the source lists them, before any cleaning.

    `labels` holds every node the source names (an isolated one included),
    `edges` the (label, label) pairs in source order, `attributes` each node's
    attribute dictionary (empty for edge lists).
    """

    def __init__(self, labels, edges, attributes=None):
        self.labels = labels
        self.edges = edges
        self.attributes = attributes or {}


def is_integer(text):
    return INTEGER.match(text) is not None


def read_edge_list(path):
    labels = {}
    edges = []
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, start=1):
            text = line.strip()
            if not text or text[0] in "#%":
                continue
            fields = [f for f in SEPARATORS.split(text) if f]
            if len(fields) < 2:
                raise ConversionError(
                    f"{path}:{number}: expected two node labels separated by white "
                    f"space or a comma, found '{text[:40]}'"
                )
            u, v = fields[0], fields[1]
            labels.setdefault(u, None)
            labels.setdefault(v, None)
            edges.append((u, v))
    return Graph(list(labels), edges)


def graph_from_networkx(graph, names):
    """The nodes and edges of a networkx graph, nodes renamed by `names`."""
    if graph.is_multigraph():
        pairs = [(u, v) for u, v, _ in graph.edges(keys=True)]
    else:
        pairs = list(graph.edges())
    return Graph(
        [names[node] for node in graph.nodes],
        [(names[u], names[v]) for u, v in pairs],
        {names[node]: data for node, data in graph.nodes(data=True)},
    )


def unique_names(values):
    return len(set(values)) == len(values)


def read_gml(path):
    import networkx as nx

    with open(path, encoding="utf-8") as stream:
        text = stream.read()
    # networkx refuses repeated edges in a simple GML graph; read every GML
    # file as a multigraph so that repeats are counted and dropped instead.
    if not re.search(r"\bmultigraph\b", text):
        text = re.sub(r"\bgraph\s*\[", "graph [ multigraph 1", text, count=1)
    graph = nx.parse_gml(text, label=None)
    # Node labels name the nodes when every node has a distinct one, ids otherwise.
    labels = [data.get("label") for _, data in graph.nodes(data=True)]
    if all(label is not None for label in labels) and unique_names([str(x) for x in labels]):
        names = {node: str(data["label"]) for node, data in graph.nodes(data=True)}
    else:
        names = {node: str(node) for node in graph.nodes}
    return graph_from_networkx(graph, names)


def read_graphml(path):
    import networkx as nx

    graph = nx.read_graphml(path, force_multigraph=True)
    return graph_from_networkx(graph, {node: str(node) for node in graph.nodes})


def read_pajek(path):
    import networkx as nx

    graph = nx.read_pajek(path)
    return graph_from_networkx(graph, {node: str(node) for node in graph.nodes})


READERS = {"edgelist": read_edge_list, "gml": read_gml, "graphml": read_graphml, "pajek": read_pajek}


def choose_format(path, requested):
    if requested is not None:
        if requested not in FORMATS:
            raise ConversionError(
                f"unknown format '{requested}' (expected one of {', '.join(FORMATS)})"
            )
        return requested
    return EXTENSIONS.get(os.path.splitext(path)[1].lower(), "edgelist")


def read_graph(path, file_format):
    if not os.path.isfile(path):
        reason = "no such file" if not os.path.exists(path) else "not a regular file"
        raise ConversionError(f"{path}: cannot read: {reason}")
    try:
        return READERS[file_format](path)
    except ConversionError:
        raise
    except UnicodeDecodeError as error:
        raise ConversionError(f"{path}: not UTF-8 text ({error.reason} at byte {error.start})")
    except OSError as error:
        raise ConversionError(f"{path}: cannot read: {error.strerror or error}")
    except Exception as error:  # networkx parsers raise many kinds
        message = " ".join(str(error).split()) or type(error).__name__
        raise ConversionError(f"{path}: cannot read as {file_format}: {message}")


def sort_key_function(labels):
    if all(is_integer(label) for label in labels):
        return lambda label: (int(label), label)
    return lambda label: label


class Cleaned:
    """The undirected simple graph that remains after dropping."""

    def __init__(self, numbers, adjacency, self_loops, repeats, isolated):
        self.numbers = numbers  # label -> node number (1-based)
        self.adjacency = adjacency  # node number -> sorted neighbour numbers
        self.self_loops = self_loops
        self.repeats = repeats
        self.isolated = isolated  # labels dropped for having no edge


def clean(graph):
    self_loops = 0
    repeats = 0
    seen = set()
    undirected = set()
    for u, v in graph.edges:
        if u == v:
            self_loops += 1
            continue
        if (u, v) in seen:
            repeats += 1
            continue
        seen.add((u, v))
        undirected.add((u, v) if (u, v) <= (v, u) else (v, u))
    linked = {label for pair in undirected for label in pair}
    isolated = [label for label in graph.labels if label not in linked]
    if not linked:
        raise ConversionError("the network has no edge between two distinct nodes")
    ordered = sorted(linked, key=sort_key_function(linked))
    numbers = {label: i + 1 for i, label in enumerate(ordered)}
    adjacency = {i + 1: [] for i in range(len(ordered))}
    for u, v in undirected:
        adjacency[numbers[u]].append(numbers[v])
        adjacency[numbers[v]].append(numbers[u])
    for neighbours in adjacency.values():
        neighbours.sort()
    isolated.sort(key=sort_key_function(isolated))
    return Cleaned(numbers, adjacency, self_loops, repeats, isolated)


def integer_labels(values):
    """The values as community labels: integers kept, anything else numbered by first appearance."""

    def as_int(value):
        if isinstance(value, bool):
            return None
        if isinstance(value, int):
            number = value
        elif isinstance(value, str) and is_integer(value.strip()):
            number = int(value.strip())
        else:
            return None
        return number if -INT_LIMIT <= number <= INT_LIMIT else None

    converted = [as_int(value) for value in values]
    if all(number is not None for number in converted):
        return converted
    # GML values may be lists or dictionaries, which cannot be dictionary keys.
    keys = [value if isinstance(value, (str, int, float)) else repr(value) for value in values]
    first = {}
    for key in keys:
        first.setdefault(key, len(first) + 1)
    return [first[key] for key in keys]


def communities_from_attribute(graph, cleaned, name, file_format, path):
    if file_format not in ("gml", "graphml"):
        raise ConversionError("--community-attr needs a GML or GraphML input")
    by_number = sorted(cleaned.numbers.items(), key=lambda item: item[1])
    present = [(label, number) for label, number in by_number if name in graph.attributes[label]]
    if not present:
        raise ConversionError(f"{path}: no node has the attribute '{name}'")
    missing = len(by_number) - len(present)
    if missing:
        warn(f"{missing} nodes have no attribute '{name}'; community.txt leaves them out")
    labels = integer_labels([graph.attributes[label][name] for label, _ in present])
    return [(number, label) for (_, number), label in zip(present, labels)]


def communities_from_file(cleaned, dropped, path):
    assigned = {}
    unknown = 0
    try:
        stream = open(path, encoding="utf-8")
    except OSError as error:
        raise ConversionError(f"{path}: cannot read: {error.strerror or error}")
    with stream:
        try:
            lines = list(stream)
        except UnicodeDecodeError as error:
            raise ConversionError(f"{path}: not UTF-8 text ({error.reason} at byte {error.start})")
    for number, line in enumerate(lines, start=1):
        text = line.strip()
        if not text or text[0] in "#%":
            continue
        fields = [f for f in SEPARATORS.split(text) if f]
        if len(fields) < 2:
            raise ConversionError(
                f"{path}:{number}: expected a node label and a community, found '{text[:40]}'"
            )
        label, community = fields[0], fields[1]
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
        warn(f"{unknown} labels of {path} are not nodes of the network; ignored")
    missing = len(cleaned.numbers) - len(assigned)
    if missing:
        warn(f"{missing} nodes have no community in {path}; community.txt leaves them out")
    pairs = list(assigned.items())  # file order
    labels = integer_labels([community for _, community in pairs])
    return sorted((cleaned.numbers[label], value) for (label, _), value in zip(pairs, labels))


def warn(message):
    print(f"warning: {message}", file=sys.stderr)


def network_text(cleaned):
    return "".join(
        f"{node}\t{neighbour}\n"
        for node in range(1, len(cleaned.adjacency) + 1)
        for neighbour in cleaned.adjacency[node]
    )


def map_text(cleaned):
    for label in cleaned.numbers:
        if any(c in label for c in "\t\r\n"):
            raise ConversionError(f"node label {label!r} holds a tab or a line break")
    rows = sorted(cleaned.numbers.items(), key=lambda item: item[1])
    return "label\tnode\n" + "".join(f"{label}\t{number}\n" for label, number in rows)


def write_all(directory, files):
    """Write every file or none: each goes to a temporary name first, then all are renamed."""
    try:
        os.makedirs(directory, exist_ok=True)
    except OSError as error:
        raise ConversionError(f"{directory}: cannot create: {error.strerror or error}")
    temporaries = []
    try:
        for name, text in files:
            handle, temporary = tempfile.mkstemp(dir=directory, prefix=f".{name}.", suffix=".tmp")
            temporaries.append(temporary)
            with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as stream:
                stream.write(text)
            os.chmod(temporary, 0o644)
        for (name, _), temporary in zip(files, temporaries):
            os.replace(temporary, os.path.join(directory, name))
    except OSError as error:
        for temporary in temporaries:
            if os.path.exists(temporary):
                os.remove(temporary)
        raise ConversionError(f"{directory}: cannot write: {error.strerror or error}")


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="convert_network.py",
        description="Convert an edge list, GML, GraphML or Pajek network into commpare's "
        "network file, a nodes.tsv map of original labels to node numbers and, on request, "
        "a community.txt.",
        epilog="Edge lists: one edge per line, two node labels separated by white space, "
        "tabs or a comma; further columns (a weight) are ignored; lines starting with # or % "
        "are comments. Node numbers follow the labels sorted numerically when all are "
        "integers, as strings otherwise. Self-loops, repeated edges and isolated nodes are "
        "dropped and reported on standard error.",
    )
    parser.add_argument("input", help="the network to convert")
    parser.add_argument("--out", required=True, metavar="DIR",
                        help="directory for the output files (created when missing)")
    parser.add_argument("--name", metavar="FILE",
                        help="name of the network file inside DIR (default: the input's "
                        "name with the extension .txt)")
    parser.add_argument("--format", metavar="FORMAT",
                        help="one of edgelist, gml, graphml, pajek (default: from the "
                        "extension: .gml, .graphml, .net or .paj; anything else is an "
                        "edge list)")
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
    graph = read_graph(args.input, file_format)
    target = os.path.join(args.out, name)
    if os.path.exists(target) and os.path.samefile(target, args.input):
        raise ConversionError(f"{target}: the network file would overwrite the input; use --name")
    cleaned = clean(graph)
    files = [(name, network_text(cleaned)), ("nodes.tsv", map_text(cleaned))]
    if args.community_attr is not None:
        pairs = communities_from_attribute(graph, cleaned, args.community_attr, file_format,
                                           args.input)
    elif args.communities is not None:
        pairs = communities_from_file(cleaned, set(cleaned.isolated), args.communities)
    else:
        pairs = None
    if pairs is not None:
        files.append(("community.txt", "".join(f"{node}\t{label}\n" for node, label in pairs)))

    if cleaned.self_loops:
        print(f"dropped {cleaned.self_loops} self-loops", file=sys.stderr)
    if cleaned.repeats:
        print(f"dropped {cleaned.repeats} repeated edges", file=sys.stderr)
    if cleaned.isolated:
        shown = ", ".join(cleaned.isolated[:5]) + (", ..." if len(cleaned.isolated) > 5 else "")
        warn(f"dropped {len(cleaned.isolated)} isolated nodes ({shown}); "
             "the network format cannot hold a node without edges")
    write_all(args.out, files)
    edges = sum(len(n) for n in cleaned.adjacency.values()) // 2
    written = ", ".join(name for name, _ in files)
    print(f"{args.input} ({file_format}): {len(cleaned.numbers)} nodes, {edges} edges; "
          f"wrote {written} in {args.out}")


def main(argv=None):
    args = parse_arguments(argv)
    try:
        convert(args)
    except ConversionError as error:
        print(f"convert_network.py: error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
