"""Network files in and out.

Reading: edge lists (two node labels a line, separated by white space, tabs
or a comma; a third column is the weight when weights are read, further
columns are ignored; lines starting with # or % are
comments; a first line that names the columns, such as "source,target", is
a header row), GML, GraphML and Pajek, each into a `Graph` of labels and edges
as the source lists them. `number_nodes` turns that into commpare's
undirected simple network on the nodes 1..n. Writing: commpare's network
format. Also read here: reference files and "label community" files (network
files, commpare's own among them, are read for the tools by network_files.py).
"""

import itertools
import math
import os
import re

FORMATS = ("edgelist", "gml", "graphml", "pajek")
EXTENSIONS = {".gml": "gml", ".graphml": "graphml", ".net": "pajek", ".paj": "pajek"}
INTEGER = re.compile(r"[+-]?[0-9]+\Z")
NUMBER = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\Z")
INT_LIMIT = 2**31 - 1
SEPARATORS = re.compile(r"[\s,]+")


class FormatError(ValueError):
    """An input fault, reported as one line naming the file (and the line)."""


class Graph:
    """The edges of an input as the source lists them, before any cleaning.

    `labels` holds every node the source names (an isolated one included),
    `edges` the (label, label) pairs in source order, `attributes` each node's
    attribute dictionary (empty for edge lists).
    """

    def __init__(self, labels, edges, attributes=None, note=None, weights=None):
        self.labels = labels
        self.edges = edges
        self.attributes = attributes or {}
        # One weight per edge when weights were asked for and the source has them, else None.
        self.weights = weights
        # What the tools say on standard error about how the file was read: for an edge
        # list, that its first line, which might have been a header, was read as an edge.
        self.note = note


# Words that name the columns of an edge list's header row (compared in lower case).
COLUMN_NAMES = {"source", "target", "from", "to", "node1", "node2", "weight"}


def names_columns(fields):
    """Whether a line's fields are a header row: its first two fields (quotes aside) name
    columns, such as "source,target" or "From To Weight"."""
    return len(fields) >= 2 and all(f.strip("\"'").lower() in COLUMN_NAMES for f in fields[:2])


def is_integer(text):
    return INTEGER.match(text) is not None


def _text_lines(path):
    """The lines of a UTF-8 text file, each with its number; comments and blank lines left out."""
    try:
        with open(path, encoding="utf-8-sig") as stream:
            lines = stream.read().split("\n")
    except UnicodeDecodeError as error:
        raise FormatError(f"{path}: not UTF-8 text ({error.reason} at byte {error.start})")
    except OSError as error:
        raise FormatError(f"{path}: cannot read: {error.strerror or error}")
    for number, line in enumerate(lines, start=1):
        text = line.strip()
        if text and text[0] not in "#%":
            yield number, text


def _pairs(path, expected):
    """(line number, first field, second field) of each line that is not a comment."""
    for number, text in _text_lines(path):
        fields = [f for f in SEPARATORS.split(text) if f]
        if len(fields) < 2:
            raise FormatError(f"{path}:{number}: expected {expected}, found '{text[:40]}'")
        yield number, fields[0], fields[1]


def first_line_reading(fields, header):
    """How an edge list's first line is read: "header" (skipped) when `header` is True, or
    when `header` is None and its first two fields name columns; otherwise "edge", or
    "doubtful edge" when one of its first two fields is not a number (it may be a header)."""
    if header or (header is None and names_columns(fields)):
        return "header"
    if len(fields) >= 2 and not all(NUMBER.match(f) for f in fields[:2]):
        return "doubtful edge"
    return "edge"


def doubtful_note(path, number, text):
    return (f"{path}:{number}: the first line ('{text[:40]}') was read as an edge; give "
            "--header if it names the columns")


def first_line_note(path, header=None):
    """The note read_edge_list would give for its first line, reading that line alone."""
    try:
        with open(path, encoding="utf-8-sig") as stream:
            for number, line in enumerate(stream, start=1):
                text = line.strip()
                if text and text[0] not in "#%":
                    fields = [f for f in SEPARATORS.split(text) if f]
                    if first_line_reading(fields, header) == "doubtful edge":
                        return doubtful_note(path, number, text)
                    return None
    except (OSError, UnicodeDecodeError):
        return None  # the reader itself reports it
    return None


def read_edge_list(path, header=None, weight=None):
    """An edge list; its first line is read as `first_line_reading` says, and a doubtful
    edge gets a note. With `weight`, the third column of each line is its weight when the
    first edge has one; then every line must have one (and none when the first has none)."""
    edges = []
    weights = []
    note = None
    first = True
    split = SEPARATORS.split
    for number, text in _text_lines(path):
        # str.split() splits at the white space the pattern's \s matches
        fields = text.split() if "," not in text else [f for f in split(text) if f]
        if first:
            first = False
            reading = first_line_reading(fields, header)
            if reading == "header":
                continue
            if reading == "doubtful edge":
                note = doubtful_note(path, number, text)
        if len(fields) < 2:
            raise FormatError(f"{path}:{number}: expected two node labels separated by white "
                              f"space or a comma, found '{text[:40]}'")
        edges.append((fields[0], fields[1]))
        if weight is not None:
            if len(fields) > 2:
                try:
                    value = float(fields[2])
                except ValueError:
                    raise FormatError(f"{path}:{number}: the weight '{fields[2][:40]}' is not a "
                                      "number") from None
                if math.isinf(value) and "inf" not in fields[2].lower():
                    raise FormatError(f"{path}:{number}: the weight '{fields[2][:40]}' is too "
                                      "large for a double; weights must be finite numbers above 0")
                weights.append(value)
            else:
                weights.append(None)
            # Every line has its weight, or none has: a missing column is no weight of 1.
            if (weights[-1] is None) != (weights[0] is None):
                raise FormatError(f"{path}:{number}: "
                                  f"{'no weight' if weights[-1] is None else 'a weight'} where "
                                  f"the first edge has {'one' if weights[-1] is None else 'none'}; "
                                  "give every edge its weight, or read without weights")
    labels = list(dict.fromkeys(itertools.chain.from_iterable(edges)))  # in order of appearance
    if weight is None or all(w is None for w in weights):
        return Graph(labels, edges, note=note)
    return Graph(labels, edges, note=note, weights=weights)


def has_parallel_edges(graph):
    """Whether a networkx multigraph joins two distinct nodes by more than one edge."""
    return graph.is_multigraph() and any(
        len(edges) > 1 and u != v for u, keyed in graph.adj.items() for v, edges in keyed.items())


def graph_from_networkx(graph, names, weight=None, parallel_edges_add=True):
    """The nodes and edges of a networkx graph, nodes renamed by `names`; with `weight`, the
    edges' attribute of that name (1 where absent) when some edge has it or, where
    `parallel_edges_add`, when a multigraph has parallel edges: parallel edges are then
    joined into one with their weights added, as networkx counts them."""
    if graph.is_multigraph():
        triples = [(u, v, data) for u, v, _, data in graph.edges(keys=True, data=True)]
    else:
        triples = list(graph.edges(data=True))
    parallel = parallel_edges_add and has_parallel_edges(graph)
    weights = None
    if weight is not None and (parallel or any(weight in data for _, _, data in triples)):
        joined = {}
        for u, v, data in triples:
            key = (u, v) if (v, u) not in joined else (v, u)
            joined[key] = joined.get(key, 0) + data.get(weight, 1)
        triples = [(u, v, None) for u, v in joined]
        weights = list(joined.values())
    return Graph(
        [names[node] for node in graph.nodes],
        [(names[u], names[v]) for u, v, _ in triples],
        {names[node]: data for node, data in graph.nodes(data=True)},
        weights=weights,
    )


def read_gml(path, weight=None):
    import networkx as nx

    with open(path, encoding="utf-8-sig") as stream:
        text = stream.read()
    # networkx refuses repeated edges in a simple GML graph; read every GML
    # file as a multigraph so that repeats are counted and dropped instead. A
    # file that says it is a multigraph has parallel edges that add up.
    declared = re.search(r"\bmultigraph\s+1\b", text) is not None
    if not re.search(r"\bmultigraph\b", text):
        text = re.sub(r"\bgraph\s*\[", "graph [ multigraph 1", text, count=1)
    graph = nx.parse_gml(text, label=None)
    # Node labels name the nodes when every node has a distinct one, ids otherwise.
    labels = [data.get("label") for _, data in graph.nodes(data=True)]
    texts = [str(label) for label in labels]
    if None not in labels and len(set(texts)) == len(texts):
        names = {node: str(data["label"]) for node, data in graph.nodes(data=True)}
    else:
        names = {node: str(node) for node in graph.nodes}
    return graph_from_networkx(graph, names, weight, parallel_edges_add=declared)


def read_graphml(path, weight=None):
    import networkx as nx

    graph = nx.read_graphml(path, force_multigraph=True)
    return graph_from_networkx(graph, {node: str(node) for node in graph.nodes}, weight)


def read_pajek(path, weight=None):
    import networkx as nx

    # Read as text here: a byte-order mark before the first line is not part of it.
    try:
        with open(path, encoding="utf-8-sig") as stream:
            graph = nx.parse_pajek(stream.read())
    except UnicodeDecodeError as error:
        raise FormatError(f"{path}: not UTF-8 text ({error.reason} at byte {error.start})")
    except OSError as error:
        raise FormatError(f"{path}: cannot read: {error.strerror or error}")
    return graph_from_networkx(graph, {node: str(node) for node in graph.nodes}, weight)


READERS = {"edgelist": read_edge_list, "gml": read_gml, "graphml": read_graphml,
           "pajek": read_pajek}


def choose_format(path, requested=None):
    """The requested format, checked, or the one the file's extension names (an edge list
    for any other extension)."""
    if requested is not None:
        if requested not in FORMATS:
            raise FormatError(
                f"unknown format '{requested}' (expected one of {', '.join(FORMATS)})"
            )
        return requested
    return EXTENSIONS.get(os.path.splitext(str(path))[1].lower(), "edgelist")


def read_graph(path, file_format, header=None, weight=None):
    """The graph of a network file in `file_format`; `header` is read_edge_list's, for edge
    lists (other formats have no header row); `weight` names the edges' weights (the third
    column of an edge list), None to leave them."""
    if not os.path.isfile(path):
        reason = "no such file" if not os.path.exists(path) else "not a regular file"
        raise FormatError(f"{path}: cannot read: {reason}")
    try:
        if file_format == "edgelist":
            return read_edge_list(path, header, weight)
        return READERS[file_format](path, weight)
    except FormatError:
        raise
    except UnicodeDecodeError as error:
        raise FormatError(f"{path}: not UTF-8 text ({error.reason} at byte {error.start})")
    except OSError as error:
        raise FormatError(f"{path}: cannot read: {error.strerror or error}")
    except Exception as error:  # networkx parsers raise many kinds
        message = " ".join(str(error).split()) or type(error).__name__
        raise FormatError(f"{path}: cannot read as {file_format}: {message}")


def read_numbered(path, file_format=None, header=None, weight=None):
    """(nodes, edges, weights, attributes) of a network file, its nodes numbered as every door
    of the package numbers them: integer labels as numbers (unless two labels, such as 7 and
    07, would become one), others as texts, in ascending order; a node without edges stays.
    `edges` are (node, node) pairs in the file's order; `weights` one per edge as read, or
    None. Plain Python: no numpy, no compiled module."""
    source = read_graph(path, choose_format(path, file_format), header, weight)
    name, order = node_names(source.labels)
    attributes = {name[label]: data for label, data in source.attributes.items()}
    edges = [(name[u], name[v]) for u, v in source.edges]
    return order, edges, source.weights, attributes


def node_names(labels):
    """({file label: node}, nodes in ascending order) as read_numbered numbers them."""
    integers = all(is_integer(label) for label in labels)
    if integers and len({int(label) for label in labels}) == len(labels):
        name = {label: int(label) for label in labels}
        return name, sorted(name.values())
    name = {label: str(label) for label in labels}
    return name, sorted(name.values(), key=str)


def weight_note(path, file_format, weight, weighted):
    """The line a tool prints on how it read a network file's weights."""
    if weight is None:
        return f"{path}: read without weights (--weight NONE)"
    where = "the third column" if file_format == "edgelist" else f"the edge attribute '{weight}'"
    if weighted:
        return f"{path}: read with weights, from {where} (--weight NONE ignores them)"
    if file_format == "edgelist":
        return f"{path}: read without weights: no line has a third column"
    return f"{path}: read without weights: no edge has {where}"


def sort_key_function(labels):
    """Labels sort numerically when every one is an integer, as strings otherwise."""
    if all(is_integer(label) for label in labels):
        return lambda label: (int(label), label)
    return lambda label: label


class Numbered:
    """The undirected simple graph that remains after dropping self-loops, repeats and
    isolated nodes, its nodes numbered 1..n."""

    def __init__(self, numbers, adjacency, self_loops, repeats, isolated, weights=None):
        self.numbers = numbers  # label -> node number (1-based)
        self.adjacency = adjacency  # node number -> sorted neighbour numbers
        # (node number, neighbour number) -> weight, both ways, when the edges had weights
        self.weights = weights
        self.self_loops = self_loops
        self.repeats = repeats
        self.isolated = isolated  # labels dropped for having no edge

    def edge_count(self):
        return sum(len(n) for n in self.adjacency.values()) // 2


def number_nodes(labels, edges, order=None, weights=None):
    """Numbers the nodes of an edge list and makes every edge undirected.

    A self-loop is dropped, and so is an edge whose ordered pair came before:
    an edge may be given once or in both directions. Nodes left without an
    edge to another node are dropped too. `order` ranks the remaining labels
    (default: numerically when all are integer strings, else as strings). `weights`, one
    per edge, gives each kept edge the weight of its first listing.
    """
    self_loops = 0
    repeats = 0
    seen = set()
    undirected = []
    kept_weights = []
    for position, (u, v) in enumerate(edges):
        if u == v:
            self_loops += 1
            continue
        if (u, v) in seen:
            repeats += 1
            continue
        seen.add((u, v))
        if (v, u) not in seen:
            undirected.append((u, v))
            if weights is not None:
                kept_weights.append(weights[position])
    linked = {label for pair in undirected for label in pair}
    if not linked:
        raise FormatError("the network has no edge between two distinct nodes")
    isolated = [label for label in labels if label not in linked]
    if order is None:
        ordered = sorted(linked, key=sort_key_function(linked))
        isolated.sort(key=sort_key_function(isolated))
    else:
        ordered = [label for label in order if label in linked]
    numbers = {label: i + 1 for i, label in enumerate(ordered)}
    adjacency = {i + 1: [] for i in range(len(ordered))}
    for u, v in undirected:
        adjacency[numbers[u]].append(numbers[v])
        adjacency[numbers[v]].append(numbers[u])
    for neighbours in adjacency.values():
        neighbours.sort()
    numbered_weights = None
    if weights is not None:
        numbered_weights = {}
        for (u, v), weight in zip(undirected, kept_weights):
            numbered_weights[numbers[u], numbers[v]] = weight
            numbered_weights[numbers[v], numbers[u]] = weight
    return Numbered(numbers, adjacency, self_loops, repeats, isolated, numbered_weights)


def network_text(adjacency, shift=0, weights=None):
    """commpare's network format: "node<TAB>neighbour" lines, nodes in ascending order,
    neighbours ascending. `adjacency` maps each node number to its neighbours (a networkx
    graph on integer nodes will do); `shift` is added to every number. `weights`, a mapping
    (node, neighbour) -> weight, adds it as a third column, which `commpare --weights` reads."""
    if weights is not None:
        return "".join(
            f"{node + shift}\t{neighbour + shift}\t{weights[node, neighbour]!r}\n"
            for node in sorted(adjacency)
            for neighbour in sorted(adjacency[node])
        )
    return "".join(
        f"{node + shift}\t{neighbour + shift}\n"
        for node in sorted(adjacency)
        for neighbour in sorted(adjacency[node])
    )


def two_columns(rows, header=None):
    """Tab-separated "first<TAB>second" lines (community.txt, nodes.tsv, communities.tsv),
    after an optional header line."""
    lines = "".join(f"{first}\t{second}\n" for first, second in rows)
    return lines if header is None else f"{header[0]}\t{header[1]}\n" + lines


def integer_labels(values):
    """The values as community labels: integers kept, anything else numbered by first
    appearance."""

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


def read_label_pairs(path):
    """The (line number, node label, community) records of a communities file: a node label
    and a community a line, separated by white space, tabs or a comma; # and % comments."""
    return list(_pairs(path, "a node label and a community"))


def read_reference_points(path):
    """The (first, second) values of a reference file: a header line, then records
    'int int real real int'. Lines that hold no record are skipped, as commpare does."""
    try:
        with open(path, encoding="utf-8-sig", errors="replace") as stream:
            lines = stream.read().splitlines()[1:]
    except OSError as error:
        raise FormatError(f"{path}: cannot read: {error.strerror or error}")
    points = []
    for line in lines:
        fields = line.split()
        try:
            int(fields[0]), int(fields[1]), int(fields[4])
            points.append((float(fields[2]), float(fields[3])))
        except (IndexError, ValueError):
            continue
    return points
