"""The explorer's pages: one self-contained HTML page to look at a run or a sweep (the
tool `python3 -m commpare explore` and RunResult.explore write them).

A run's page: its front (raw or rescaled values, reference points, the reported member),
its resolution profile, each member's partition drawn on the network node by node for
networks of up to 3,000 nodes (igraph's or networkx's force layout with a fixed seed when
either is installed, else the page's own, in the browser), else its 300 largest communities
drawn as nodes, a community-size histogram and the links between the 20 largest
communities; a second member compared with the first (NMI and community overlaps); each
member's communities to download. Python's standard library is all it needs. A sweep's
page: the mean-Pearson heatmap of its runs.csv and pairs.csv, the NMI of the reported
members per objective pair and network, and each cell's runs, linked to their own pages.

The page holds its data, its script and its style: it opens offline in any
browser and requests nothing.
"""

import array
import base64
import csv
import html
import importlib
import json
import math
import os
import random
import sys
import zlib

from ._loader import load_core
from .atomic import write_text
from .binary import find_binary, parse_objective_table
from .binary import objective_table as binary_objective_table
from .document import check_document, document_node_count
from .front import front_flags
from .network_files import beside, run_network
from .formats import FormatError, read_reference_points
from .wording import counted

LAYOUT_SEED = 7
DRAWN_NODES = 3000  # networks up to this many nodes are drawn node by node
DRAWN_COMMUNITIES = 300  # larger ones: a member's largest communities, drawn as nodes
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "explorer")


class ExploreError(FormatError):
    """A fault in the inputs, reported as one line."""


# ---------------------------------------------------------------------------------------------
# The network's layout


def _optional(name):
    """A module that is installed and imports cleanly, else None."""
    try:
        return importlib.import_module(name)
    except Exception:  # missing, or installed but broken: the page does without it
        return None


def force_layout(node_count, edges):
    """(xs, ys) of a force-directed layout from a fixed seed: igraph's Fruchterman-Reingold
    (under a second for 3,000 nodes) when igraph is installed, else networkx's spring layout
    (about forty times slower); None without either: the page then lays the network out
    itself, in the browser."""
    igraph = _optional("igraph")
    if igraph is not None:
        graph = igraph.Graph(n=node_count, edges=list(edges))
        igraph.set_random_number_generator(random.Random(LAYOUT_SEED))
        try:
            coordinates = graph.layout_fruchterman_reingold().coords
        finally:
            igraph.set_random_number_generator(random)
        return [float(x) for x, _ in coordinates], [float(y) for _, y in coordinates]
    nx = _optional("networkx") if _optional("numpy") is not None else None
    if nx is None:
        return None
    graph = nx.Graph()
    graph.add_nodes_from(range(node_count))
    graph.add_edges_from(edges)
    layout = nx.spring_layout(graph, seed=LAYOUT_SEED)
    return ([float(layout[v][0]) for v in range(node_count)],
            [float(layout[v][1]) for v in range(node_count)])


_LAYOUTS = {}  # (node count, edges) -> positions: a sweep's runs share their networks' layouts


def spring_layout(node_count, edges):
    """Node positions in [0, 1000] x [0, 1000], one decimal, from a force-directed layout with
    a fixed seed, so the same network always gets the same picture; None when no layout
    library is installed (the page lays the network out in the browser)."""
    key = (node_count, tuple(edges))
    if key not in _LAYOUTS:
        _LAYOUTS[key] = _scaled_layout(node_count, edges)
    return _LAYOUTS[key]


def _scaled_layout(node_count, edges):
    found = force_layout(node_count, edges)
    if found is None:
        return None
    xs, ys = found
    low_x, high_x, low_y, high_y = min(xs), max(xs), min(ys), max(ys)
    span = max(high_x - low_x, high_y - low_y) or 1.0
    # The longer side spans 20 .. 980; the shorter one is centred.
    shift_x = 20 + 480 * (1 - (high_x - low_x) / span)
    shift_y = 20 + 480 * (1 - (high_y - low_y) / span)
    flat = []
    for x, y in zip(xs, ys):
        flat.append(round(shift_x + 960 * (x - low_x) / span, 1))
        flat.append(round(shift_y + 960 * (high_y - y) / span, 1))
    return flat


# ---------------------------------------------------------------------------------------------
# Packed arrays: memberships and large edge lists travel as zlib-compressed little-endian
# integers in base64 (the page inflates them with the browser's DecompressionStream)

_WORD = next(code for code in ("I", "L") if array.array(code).itemsize == 4)


def integer_width(largest):
    """Bytes per value for values from 0 to `largest`: 2 or 4."""
    return 2 if largest < 1 << 16 else 4


def pack(values, width):
    """The values (whole numbers from 0 to 2^(8 width) - 1) as zlib'd little-endian integers
    of `width` bytes, in base64."""
    packed = array.array("H" if width == 2 else _WORD, values)
    if sys.byteorder == "big":
        packed.byteswap()
    return base64.b64encode(zlib.compress(packed.tobytes(), 6)).decode("ascii")


def unpack(text, width):
    """The values `pack` packed (for tests and tools)."""
    packed = array.array("H" if width == 2 else _WORD)
    packed.frombytes(zlib.decompress(base64.b64decode(text)))
    if sys.byteorder == "big":
        packed.byteswap()
    return packed.tolist()


# ---------------------------------------------------------------------------------------------
# Inputs


def load_json(path):
    try:
        with open(path, encoding="utf-8") as stream:
            document = json.load(stream)
    except OSError as error:
        raise ExploreError(f"{path}: cannot read: {error.strerror or error}")
    except ValueError as error:
        raise ExploreError(f"{path}: not valid JSON: {error}")
    except RecursionError:
        raise ExploreError(f"{path}: not a commpare results file (nested too deeply)") from None
    if not isinstance(document, dict) or "archive" not in document or "objectives" not in document:
        raise ExploreError(f"{path}: no 'archive' and 'objectives' entries; is this a commpare "
                           "results file?")
    return document


def json_labels(document, node_count):
    """Node labels the JSON carries, when it carries a list of one per node."""
    network = document.get("network") or {}
    for value in (network.get("labels"), network.get("nodeLabels"), document.get("nodeLabels"),
                  document.get("labels")):
        if isinstance(value, list) and len(value) == node_count:
            return [str(label) for label in value]
    return None


# ---------------------------------------------------------------------------------------------
# Pages


def _asset(name):
    with open(os.path.join(ASSETS, name), encoding="utf-8") as stream:
        return stream.read()


def _script_json(value):
    """JSON safe inside a <script> element."""
    text = json.dumps(value, separators=(",", ":"), allow_nan=False)
    return text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


def page(kind, title, data):
    """The whole HTML page: style, data and script inline."""
    return (
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
        f"<title>{html.escape(title)}</title>\n<style>\n{_asset('explorer.css')}</style>\n"
        f"</head>\n<body data-kind=\"{kind}\">\n<div id=\"app\"></div>\n"
        f"<script type=\"application/json\" id=\"explorer-data\">{_script_json(data)}</script>\n"
        f"<script>\n{_asset('explorer.js')}</script>\n</body>\n</html>\n")


def _clean(value):
    """NaN and infinities as null, as commpare writes them."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, dict):
        return {k: _clean(v) for k, v in value.items()}
    if isinstance(value, list):
        return [_clean(v) for v in value]
    return value


def _consecutive(labels):
    """The first label when the labels are the whole numbers first, first + 1, ... (as texts
    or numbers), else None."""
    if not labels:
        return None
    first = labels[0]
    if isinstance(first, str):
        if not first.isdigit() or str(int(first)) != first:
            return None
        first = int(first)
    elif isinstance(first, bool) or not isinstance(first, int):
        return None
    # A number and its decimal text both name it; nothing else does.
    for v, label in enumerate(labels):
        if label != first + v and label != str(first + v):
            return None
    return first


def _stripped(document):
    """The document without its memberships and node labels (the page carries those packed),
    and the memberships: {archive index: list} and the reported member's, or None."""
    stripped = dict(document)
    archive = []
    memberships = {}
    for i, entry in enumerate(document["archive"]):
        if isinstance(entry, dict) and "membership" in entry:
            entry = dict(entry)
            if entry.pop("membership") is not None:
                memberships[i] = document["archive"][i]["membership"]
        archive.append(entry)
    stripped["archive"] = archive
    reported = document.get("reported")
    reported_membership = None
    if isinstance(reported, dict) and "membership" in reported:
        reported = dict(reported)
        reported_membership = reported.pop("membership")
        stripped["reported"] = reported
    if isinstance(document.get("network"), dict) and "labels" in document["network"]:
        stripped["network"] = {key: value for key, value in document["network"].items()
                               if key != "labels"}
    return _clean(stripped), memberships, reported_membership


def front_data(document, edges=None, labels=None, reference=(), source="", network_file=None,
               network_origin=None, checked=False):
    """The data of a front page: the run document without its memberships; the memberships
    packed (see `pack`), each distinct one once; the network: node by node up to DRAWN_NODES
    nodes (its layout, or None for the browser to lay it out), else its links packed for the
    browser to draw a member's communities as nodes. `network_origin` says where the network
    came from, for the page to show beside it. A malformed document raises ExploreError
    naming the field (`checked`: the caller has checked it)."""
    try:
        if not checked:
            check_document(document, source)
    except ValueError as error:
        raise ExploreError(str(error)) from None
    node_count = document_node_count(document)
    page_document, memberships, reported_membership = _stripped(document)
    archive = page_document["archive"]
    if edges is not None and edges and max(v for _, v in edges) >= node_count:
        raise ExploreError(f"the network names node {max(v for _, v in edges) + 1} but the run's "
                           f"network has {counted(node_count, 'node')}")

    given = all("dominated" in entry for entry in archive) and archive
    if given:
        dominated = [bool(entry["dominated"]) for entry in archive]
        duplicate_of = [entry.get("duplicateOf") for entry in archive]
        flags = "json"
    else:
        dominated, duplicate_of = front_flags(document["archive"])
        flags = "computed"
    derived = [{"dominated": dominated[i], "duplicateOf": duplicate_of[i]}
               for i in range(len(archive))]

    # Each distinct membership once: duplicates and the reported member's copy share it.
    width = integer_width(max(node_count - 1, 0))
    packed, of, seen = [], {}, {}
    for index, membership in sorted(memberships.items()) + [("reported", reported_membership)]:
        if membership is None:
            continue
        key = tuple(membership)
        if key not in seen:
            seen[key] = len(packed)
            packed.append(pack(membership, width))
        of[str(index)] = seen[key]

    labels = labels or json_labels(document, node_count)
    first_label = _consecutive(labels) if labels else 1
    drawn = edges is not None and node_count <= DRAWN_NODES
    network = {
        "file": network_file,
        "origin": network_origin,
        "nodeCount": node_count,
        "edgeCount": len(edges) if edges is not None else None,
        "labels": None if first_label is not None else labels,
        "labelsFrom": first_label,
        "documentLabels": isinstance((document.get("network") or {}).get("labels"), list),
        "drawn": drawn,
        "layout": spring_layout(node_count, edges) if drawn else None,
        "edges": [v for edge in edges for v in edge] if drawn else None,
        "packedEdges": (pack([v for edge in edges for v in edge], width)
                        if edges is not None and not drawn else None),
    }
    return {
        "kind": "front",
        "source": source,
        "document": page_document,
        "memberships": {"width": width, "packed": packed, "of": of},
        "derived": derived,
        "flags": flags,
        "network": network,
        "reference": [list(p) for p in reference],
        "drawnNodes": DRAWN_NODES,
        "drawnCommunities": DRAWN_COMMUNITIES,
    }


def front_page(document, edges=None, labels=None, reference=(), source="", network_file=None,
               network_origin=None, checked=False):
    data = front_data(document, edges, labels, reference, source, network_file, network_origin,
                      checked)
    name = os.path.basename((document.get("arguments") or {}).get("networkFile") or source or "run")
    objectives = document["objectives"]
    title = (f"{name}: objectives {objectives['first']['id']} and {objectives['second']['id']} "
             "- commpare explorer")
    return page("front", title, data)


def run_page(json_path, network=None, reference=None):
    """The front page of a results file, with the network it was run on (see
    network_files.run_network) and the reference points found beside it, unless given."""
    document = load_json(json_path)
    try:
        check_document(document, json_path)
    except ValueError as error:
        raise ExploreError(str(error)) from None
    arguments = document.get("arguments") or {}
    found = run_network(document, json_path, network)
    edges = labels = None
    if found is not None:
        edges, labels = found.edges, [str(node) for node in found.nodes]
    reference = reference or beside(json_path, arguments.get("referenceFile"))
    points = []
    if reference:
        try:
            points = read_reference_points(reference)
        except FormatError:
            points = []
    return front_page(document, edges, labels, points, source=os.path.abspath(json_path),
                      network_file=os.path.abspath(found.path) if found else None,
                      network_origin=found.origin if found else None, checked=True)


def result_page(result):
    """The front page of a Python RunResult: every member's membership, node labels in the
    caller's ids, the network the run searched."""
    document = json.loads(result.to_json())
    network = result._network
    edges = network.edges()
    reference = result._reference
    if isinstance(reference, (str, os.PathLike)):
        reference = read_reference_points(os.fspath(reference))
    origin = ("the file commpare.run read" if network.name
              else "the graph given to commpare.run in this Python session")
    return front_page(document, edges, [str(node) for node in network.nodes], reference or (),
                      source="", network_file=network.name or None,
                      network_origin=origin)


# ---------------------------------------------------------------------------------------------
# Sweep


def _read_csv(path):
    try:
        with open(path, newline="", encoding="utf-8") as stream:
            return list(csv.DictReader(stream))
    except OSError as error:
        raise ExploreError(f"{path}: cannot read: {error.strerror or error}")


def _number(text):
    if text in (None, ""):
        return None
    try:
        value = float(text)
    except ValueError:
        return text
    return value if math.isfinite(value) else None


def _run_folder(results, row):
    return os.path.join(results, "runs", row["network"], row["pair"], f"rep{row['repetition']}")


def _run_json_path(results, row):
    return os.path.join(_run_folder(results, row),
                        f"network.txt_{row['first']}_{row['second']}_result.json")


def objective_table(names_seen):
    """The objective table: from the compiled module or the binary when either is there, else
    the ids and names the sweep's own results files give."""
    try:
        rows = parse_objective_table(load_core().objective_table())
        return [{"id": row.id, "name": row.name} for row in rows]
    except ImportError:  # the compiled module is not built
        pass
    try:
        return [{"id": row.id, "name": row.name} for row in binary_objective_table(find_binary())]
    except OSError:
        pass
    return [{"id": i, "name": names_seen[i]} for i in sorted(names_seen)]


def sweep_data(results, run_pages=False):
    results = os.path.abspath(results)
    runs_csv, pairs_csv = (os.path.join(results, name) for name in ("runs.csv", "pairs.csv"))
    for path in (runs_csv, pairs_csv):
        if not os.path.isfile(path):
            raise ExploreError(f"{path}: not found; is {results} a sweep's results folder "
                               "(runs.csv and pairs.csv)?")
    runs = _read_csv(runs_csv)
    pairs = _read_csv(pairs_csv)
    for number, row in enumerate(runs, start=2):
        for column in ("network", "pair", "first", "second", "repetition", "pearson", "nmi"):
            if column not in row or row[column] is None:
                raise ExploreError(f"{runs_csv}:{number}: no '{column}' column")
    names = {}
    example = None
    for row in runs:
        path = _run_json_path(results, row)
        if not os.path.isfile(path):
            continue
        if run_pages:
            write_text(path[:-len(".json")] + ".html", run_page(path))
        if example is None or len(names) < 13:
            document = load_json(path)
            example = example or document
            for which in ("first", "second"):
                objective = document["objectives"][which]
                names[objective["id"]] = objective["name"]
    table = []
    for row in runs:
        entry = {key: _number(value) if key not in ("network", "pair") else value
                 for key, value in row.items()}
        page_path = _run_json_path(results, row)[:-len(".json")] + ".html"
        entry["page"] = (os.path.relpath(page_path, results).replace(os.sep, "/")
                         if os.path.isfile(page_path) else None)
        table.append(entry)
    summary = [{key: _number(value) if key not in ("network", "pair") else value
                for key, value in row.items()} for row in pairs]
    inputs = {"results": results}
    if example:
        inputs.update(version=example.get("version"), arguments=example.get("arguments"),
                      options=example.get("options"))
    return {
        "kind": "sweep",
        "inputs": inputs,
        "objectives": objective_table(names),
        "networks": list(dict.fromkeys(row["network"] for row in runs)),
        "runs": table,
        "pairs": summary,
    }


def sweep_page(results, run_pages=False):
    data = sweep_data(results, run_pages)
    return page("sweep", f"sweep {os.path.basename(data['inputs']['results'])} - commpare "
                "explorer", data)
