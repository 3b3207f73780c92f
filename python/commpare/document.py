"""The shape of a commpare results document, checked before anything reads it: `load` and the
explorer's pages take a document only once `check_document` has passed it, so that a
malformed or crafted file gives one ValueError naming the field at fault, not a traceback
deep inside a reader. Every size is checked against the document's own contents before
anything of that size is made: a claimed node count must match the memberships and labels
the document holds.
"""

import math
import numbers

# The compiled search numbers nodes and communities with 32-bit signed integers.
LARGEST_COUNT = 2**31 - 1
# A node label is a text, a number, or an array or object of labels (see results._plain);
# no label nests deeper than this.
LABEL_DEPTH = 64


class _Fault(ValueError):
    pass


def _fail(field, text):
    raise _Fault(f"{field}: {text}")


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _is_whole(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _kind(value):
    names = {dict: "an object", list: "an array", str: "a text", bool: "true or false",
             type(None): "null", int: "a number", float: "a number"}
    return names.get(type(value), type(value).__name__)


def _object(value, field, required=True):
    if value is None and not required:
        return {}
    if not isinstance(value, dict):
        _fail(field, f"expected an object, got {_kind(value)}")
    return value


_NOTHING = object()


def _present(container, key, field, nullable, required):
    """The field's value for its caller to check, or _NOTHING when it is missing
    (refused when required) or null where null is allowed."""
    if key not in container:
        if required:
            _fail(f"{field}.{key}", "missing")
        return _NOTHING
    value = container[key]
    return _NOTHING if value is None and nullable else value


def _number(container, key, field, nullable=True, required=False):
    value = _present(container, key, field, nullable, required)
    if value is _NOTHING:
        return None
    if not _is_number(value) or (isinstance(value, float) and not math.isfinite(value)):
        _fail(f"{field}.{key}", f"expected a number{' or null' if nullable else ''}, got "
              f"{_kind(value)}")
    return value


def _whole(container, key, field, low=0, high=LARGEST_COUNT, required=False, nullable=False):
    value = _present(container, key, field, nullable, required)
    if value is _NOTHING:
        return None
    if not _is_whole(value):
        _fail(f"{field}.{key}", f"expected a whole number, got {_kind(value)}")
    if not low <= value <= high:
        _fail(f"{field}.{key}", f"{value} is outside {low} .. {high}")
    return value


def _text(container, key, field, nullable=True):
    value = container.get(key)
    if key in container and not isinstance(value, str) and not (nullable and value is None):
        _fail(f"{field}.{key}", f"expected a text, got {_kind(value)}")
    return value


def _pair(entry, key, field):
    if key not in entry:
        return
    value = entry[key]
    if not isinstance(value, list) or len(value) != 2 or not all(
            v is None or (_is_number(v) and not (isinstance(v, float) and not math.isfinite(v)))
            for v in value):
        _fail(f"{field}.{key}", "expected two numbers (or nulls)")


def _membership(value, field, node_count, communities=None):
    if not isinstance(value, list):
        _fail(field, f"expected an array of community indexes, got {_kind(value)}")
    if len(value) != node_count:
        _fail(field, f"{len(value)} values for a network of {node_count} nodes")
    limit = max(communities if communities is not None else node_count, 1)
    # Whole-array checks first (fast); the loop only names the first value at fault.
    if not value or (set(map(type, value)) == {int} and min(value) >= 0 and max(value) < limit):
        return
    for v, community in enumerate(value):
        if not _is_whole(community) or not 0 <= community < limit:
            _fail(f"{field}[{v}]", f"expected a community index from 0 to {limit - 1}, got "
                  f"{community!r}")


def _label(value, field):
    """A node label (see results._plain), nested no deeper than LABEL_DEPTH; iterative, so
    that a deeply nested label cannot exhaust the stack."""
    stack = [(value, 0)]
    while stack:
        item, depth = stack.pop()
        if depth > LABEL_DEPTH:
            _fail(field, f"nested deeper than {LABEL_DEPTH} levels")
        if isinstance(item, float) and not math.isfinite(item):
            _fail(field, "not a finite number")
        if isinstance(item, list):
            stack.extend((part, depth + 1) for part in item)
        elif isinstance(item, dict):
            if len(item) != 1 or next(iter(item)) not in ("int", "float", "frozenset"):
                _fail(field, 'an object label holds exactly one of "int", "float" or '
                      '"frozenset"')
            (kind, inner), = item.items()
            if kind == "int" and not (isinstance(inner, str) and inner.lstrip("-").isdigit()
                                      and len(inner) <= 4300):
                _fail(field, '"int" holds the digits of a whole number')
            if kind == "float" and inner not in ("nan", "inf", "-inf"):
                _fail(field, '"float" holds "nan", "inf" or "-inf"')
            if kind == "frozenset":
                if not isinstance(inner, list):
                    _fail(field, '"frozenset" holds an array')
                stack.extend((part, depth + 1) for part in inner)
        elif not (item is None or isinstance(item, (str, bool, numbers.Real))):
            _fail(field, f"not a node label ({_kind(item)})")


def document_node_count(document):
    """The node count of a checked document: network.nodeCount, else the length of its first
    membership, else 0."""
    network = document.get("network") or {}
    if network.get("nodeCount") is not None:
        return network["nodeCount"]
    for entry in document["archive"]:
        if entry.get("membership") is not None:
            return len(entry["membership"])
    reported = document.get("reported") or {}
    if reported.get("membership") is not None:
        return len(reported["membership"])
    labels = network.get("labels")
    return len(labels) if isinstance(labels, list) else 0


def check_document(document, where=""):
    """Raises ValueError naming the first field of `document` (a parsed results document)
    that is missing or malformed; `where` (a path) leads the message."""
    try:
        _check(document)
    except _Fault as fault:
        raise ValueError(f"{where}: {fault}" if where else str(fault)) from None


def _check(document):
    _object(document, "the document")
    archive = document.get("archive")
    if not isinstance(archive, list):
        _fail("archive", "missing" if archive is None else f"expected an array, got "
              f"{_kind(archive)}")
    objectives = _object(document.get("objectives"), "objectives")
    for which in ("first", "second"):
        objective = _object(objectives.get(which), f"objectives.{which}")
        _whole(objective, "id", f"objectives.{which}", required=True)
        _text(objective, "name", f"objectives.{which}", nullable=False)
    for key in ("arguments", "options", "environment"):
        _object(document.get(key), key, required=False)
    arguments = _object(document.get("arguments"), "arguments", required=False)
    for key in ("networkFile", "referenceFile"):
        _text(arguments, key, "arguments")
    _whole(document, "seed", "document", high=2**64 - 1, nullable=True)
    _whole(document, "generationsRun", "document", nullable=True)
    for key in ("elapsedMs", "pearsonAverage"):
        _number(document, key, "document")
    _text(document, "version", "document")

    network = _object(document.get("network"), "network", required=False)
    claimed = _whole(network, "nodeCount", "network", nullable=True)
    _whole(network, "edgeCount", "network", high=2**63 - 1, nullable=True)
    source = _object(network.get("source"), "network.source", required=False)
    for key in ("file", "format", "weight"):
        _text(source, key, "network.source")
    if source.get("header") not in (None, True, False):
        _fail("network.source.header", f"expected true, false or null, got "
              f"{_kind(source['header'])}")
    labels = network.get("labels")
    if labels is not None and not isinstance(labels, list):
        _fail("network.labels", f"expected an array, got {_kind(labels)}")
    reported = _object(document.get("reported"), "reported", required=False)
    # The node count: claimed, or the document's own; every membership and the labels must
    # agree with it before anything of its size is made.
    lengths = [(f"archive[{i}].membership", len(entry["membership"]))
               for i, entry in enumerate(archive)
               if isinstance(entry, dict) and isinstance(entry.get("membership"), list)]
    if isinstance(reported.get("membership"), list):
        lengths.append(("reported.membership", len(reported["membership"])))
    if labels is not None:
        lengths.append(("network.labels", len(labels)))
    node_count = claimed if claimed is not None else (lengths[0][1] if lengths else 0)
    # No community count exceeds a known node count.
    most = max(node_count, 1) if claimed is not None or lengths else LARGEST_COUNT
    for field, length in lengths:
        if length != node_count:
            source = "network.nodeCount" if claimed is not None else lengths[0][0]
            _fail(field, f"{length} values, but the network has {node_count} nodes "
                  f"({source})")
    if labels and not set(map(type, labels)) <= {str, int}:  # texts and numbers pass as they are
        for i, label in enumerate(labels):
            _label(label, f"network.labels[{i}]")

    for i, entry in enumerate(archive):
        field = f"archive[{i}]"
        _object(entry, field)
        _whole(entry, "index", field, low=i, high=i)
        _pair(entry, "raw", field)
        _pair(entry, "rescaled", field)
        for key in ("Q", "NMI", "distance"):
            _number(entry, key, field)
        communities = _whole(entry, "communities", field, high=most)
        if "dominated" in entry and not isinstance(entry["dominated"], bool):
            _fail(f"{field}.dominated", f"expected true or false, got {_kind(entry['dominated'])}")
        if _whole(entry, "duplicateOf", field, high=max(len(archive) - 1, 0),
                  nullable=True) == i:
            _fail(f"{field}.duplicateOf", "a member is no duplicate of itself")
        if entry.get("membership") is not None:
            _membership(entry["membership"], f"{field}.membership", node_count, communities)

    last = len(archive) - 1
    selection = _object(document.get("selection"), "selection", required=False)
    _whole(selection, "type", "selection", high=2, nullable=True)
    _text(selection, "rule", "selection")
    _text(selection, "note", "selection")
    indices = selection.get("indices")
    if indices is not None:
        if not isinstance(indices, list):
            _fail("selection.indices", f"expected an array, got {_kind(indices)}")
        for k, index in enumerate(indices):
            if not _is_whole(index) or not 0 <= index <= last:
                _fail(f"selection.indices[{k}]", f"expected a member index from 0 to {last}, "
                      f"got {index!r}")

    if reported:
        _whole(reported, "index", "reported", high=last, required=True)
        for key in ("Q", "distance", "NMI", "cnAve", "cnDiff"):
            _number(reported, key, "reported")
        _whole(reported, "CommNum", "reported", nullable=True)
        if reported.get("membership") is not None:
            _membership(reported["membership"], "reported.membership", node_count)

    profile = document.get("profile")
    if profile is not None:
        if not isinstance(profile, list):
            _fail("profile", f"expected an array, got {_kind(profile)}")
        for k, entry in enumerate(profile):
            field = f"profile[{k}]"
            _object(entry, field)
            _whole(entry, "member", field, high=last, required=True)
            _number(entry, "gammaLow", field, nullable=False, required=True)
            _number(entry, "gammaHigh", field, required=True)
            _whole(entry, "communities", field, high=most)
            _number(entry, "Q", field)
            _number(entry, "gammaHat", field)
            if "stable" in entry and not isinstance(entry["stable"], bool):
                _fail(f"{field}.stable", f"expected true or false, got {_kind(entry['stable'])}")

    stop = _object(document.get("stop"), "stop", required=False)
    _text(stop, "reason", "stop")
    for key in ("generations", "quietGenerations"):
        _whole(stop, key, "stop", nullable=True)
