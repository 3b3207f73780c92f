"""Crafted results documents: `commpare.load`, the page writer and `python3 -m commpare
explore` each refuse a malformed one with one ValueError (one line) naming the field at
fault, before anything of a claimed size is made."""

import json
import sys
import tracemalloc

import pytest

from conftest import ROOT

sys.path.insert(0, str(ROOT / "python"))
import commpare  # noqa: E402
from commpare import pages  # noqa: E402
from commpare.tools import explore  # noqa: E402


def valid_document():
    """Four nodes, two members with memberships, a reported member and a profile."""
    return {
        "version": "1", "seed": 3,
        "objectives": {"first": {"id": 16, "name": "inter"}, "second": {"id": 17, "name": "intra"}},
        "network": {"nodeCount": 4, "edgeCount": 6},
        "arguments": {"networkFile": "four.txt", "referenceFile": "reference.txt"},
        "archive": [
            {"index": 0, "raw": [0.1, 0.9], "rescaled": [0.0, 1.0], "Q": 0.1, "communities": 2,
             "dominated": False, "duplicateOf": None, "membership": [0, 0, 1, 1]},
            {"index": 1, "raw": [0.3, 0.5], "rescaled": [1.0, 0.0], "Q": 0.2, "communities": 3,
             "dominated": False, "duplicateOf": None, "membership": [0, 1, 2, 2]}],
        "selection": {"type": 2, "indices": [1]},
        "reported": {"index": 1, "Q": 0.2, "distance": 0.5, "NMI": None, "CommNum": 3,
                     "membership": [0, 1, 2, 2]},
        "profile": [{"member": 0, "gammaLow": 0, "gammaHigh": 1.5, "communities": 2, "Q": 0.1,
                     "gammaHat": 1.0, "stable": True},
                    {"member": 1, "gammaLow": 1.5, "gammaHigh": None, "communities": 3,
                     "Q": 0.2, "gammaHat": None, "stable": False}],
        "stop": {"reason": "converged", "generations": 5, "quietGenerations": 3},
    }


def nested(depth):
    value = "x"
    for _ in range(depth):
        value = [value]
    return value


def setter(path, value):
    """A change of the document: the value at `path` (keys and indexes) replaced."""
    def change(document):
        target = document
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value
    return change


def deleter(*path):
    def change(document):
        target = document
        for key in path[:-1]:
            target = target[key]
        del target[path[-1]]
    return change


CRAFTED = [
    # (what is crafted, the change, the field the message names)
    ("an archive that is an object", setter(["archive"], {}), "archive"),
    ("a member that is a number", setter(["archive", 0], 5), "archive[0]"),
    ("a reported index of -1", setter(["reported", "index"], -1), "reported.index"),
    ("a reported index past the archive", setter(["reported", "index"], 2), "reported.index"),
    ("a membership of the wrong length", setter(["archive", 1, "membership"], [0, 1, 2]),
     "archive[1].membership"),
    ("a reported membership of the wrong length", setter(["reported", "membership"], [0]),
     "reported.membership"),
    ("a claimed node count of a billion", setter(["network", "nodeCount"], 10**9),
     "archive[0].membership"),
    ("a node count past 32 bits", setter(["network", "nodeCount"], 10**12),
     "network.nodeCount"),
    ("a negative community", setter(["archive", 0, "membership", 2], -1),
     "archive[0].membership[2]"),
    ("a community named by a text", setter(["archive", 0, "membership", 0], "a"),
     "archive[0].membership[0]"),
    ("a community past the member's count", setter(["archive", 0, "membership", 3], 2),
     "archive[0].membership[3]"),
    ("no objectives", deleter("objectives"), "objectives"),
    ("an objective id that is a text", setter(["objectives", "first", "id"], "16"),
     "objectives.first.id"),
    ("raw values that are no pair", setter(["archive", 0, "raw"], [0.1]), "archive[0].raw"),
    ("a Q that is a text", setter(["archive", 0, "Q"], "high"), "archive[0].Q"),
    ("a negative community count", setter(["archive", 0, "communities"], -2),
     "archive[0].communities"),
    ("a duplicate of a member that is not there", setter(["archive", 0, "duplicateOf"], 99),
     "archive[0].duplicateOf"),
    ("a member index out of its place", setter(["archive", 1, "index"], 0), "archive[1].index"),
    ("a selected member that is not there", setter(["selection", "indices"], [7]),
     "selection.indices[0]"),
    ("a profile that is an object", setter(["profile"], {"member": 0}), "profile"),
    ("a profile member that is not there", setter(["profile", 0, "member"], 9),
     "profile[0].member"),
    ("a stop count that is a text", setter(["stop", "generations"], "x"), "stop.generations"),
    ("labels of the wrong length", setter(["network", "labels"], ["a", "b"]), "network.labels"),
    ("a label nested 500 deep", setter(["network", "labels"], [nested(500), "b", "c", "d"]),
     "network.labels[0]"),
    ("an object label of an unknown kind", setter(["network", "labels"],
                                                  [{"set": []}, "b", "c", "d"]),
     "network.labels[0]"),
    ("a network file named by a number", setter(["arguments", "networkFile"], 5),
     "arguments.networkFile"),
    ("a recorded source that is a text", setter(["network", "source"], "four.txt"),
     "network.source"),
]


def names(text, field):
    """Whether a message names the field: "field: ...", or, for a document without the two
    entries every results file has, the readers' own words for it."""
    return f"{field}:" in text or (field in ("archive", "objectives") and (
        "no archive" in text or "no 'archive' and 'objectives' entries" in text))


@pytest.mark.parametrize("what, change, field", CRAFTED, ids=[c[0] for c in CRAFTED])
def test_a_crafted_document_gets_one_value_error_naming_its_field(tmp_path, capsys, what,
                                                                  change, field):
    document = valid_document()
    change(document)
    path = tmp_path / "crafted.json"
    path.write_text(json.dumps(document))
    with pytest.raises(ValueError) as raised:
        commpare.load(path)
    assert type(raised.value) is ValueError
    assert names(str(raised.value), field)
    with pytest.raises(ValueError) as raised:
        pages.front_page(json.loads(path.read_text()))
    assert f"{field}:" in str(raised.value)
    page = tmp_path / "crafted.html"
    assert explore.main([str(path), "--out", str(page)]) == 1
    err = capsys.readouterr().err
    assert len(err.strip().splitlines()) == 1 and names(err, field)
    assert not page.exists()


def test_the_valid_document_passes_every_door(tmp_path):
    path = tmp_path / "valid.json"
    path.write_text(json.dumps(valid_document()))
    result = commpare.load(path)
    assert result.reported.index == 1 and result.archive[1].membership == {1: 0, 2: 1, 3: 2, 4: 2}
    assert explore.main([str(path), "--out", str(tmp_path / "valid.html")]) == 0


def test_a_json_nested_beyond_the_stack_is_refused_in_one_line(tmp_path, capsys):
    path = tmp_path / "deep.json"
    path.write_text("[" * 200000 + "]" * 200000)
    with pytest.raises(ValueError, match="nested too deeply"):
        commpare.load(path)
    assert explore.main([str(path), "--out", str(tmp_path / "deep.html")]) == 1
    assert "nested too deeply" in capsys.readouterr().err


def test_a_node_count_no_content_backs_is_not_allocated(tmp_path):
    """A billion nodes claimed by a document without memberships or labels: loaded and drawn
    without making anything of that size."""
    document = valid_document()
    for entry in document["archive"]:
        del entry["membership"]
    del document["reported"]["membership"]
    document["network"]["nodeCount"] = 10**9
    path = tmp_path / "claimed.json"
    path.write_text(json.dumps(document))
    tracemalloc.start()
    try:
        result = commpare.load(path)
        assert len(result.nodes) == 10**9
        with pytest.raises(ValueError, match="holds no membership"):
            result.archive[0].membership
        pages.front_page(document)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert peak < 50_000_000
