"""python3 -m commpare convert: every input form, the drop counts, the numbering and the errors."""

import pytest

from conftest import edge_set, read_two_columns, read_valid_network

from commpare.tools import convert  # noqa: E402

GML_CLUBS = """graph [
  node [ id 10 label "ann" club "red" ]
  node [ id 11 label "bea" club "blue" ]
  node [ id 12 label "cid" club "red" ]
  node [ id 13 label "dan" club "green" ]
  node [ id 14 label "eve" club "blue" ]
  edge [ source 10 target 11 ]
  edge [ source 11 target 12 ]
  edge [ source 12 target 10 ]
  edge [ source 12 target 13 ]
  edge [ source 13 target 12 ]
  edge [ source 13 target 13 ]
]
"""

# Integer ids and no labels: the ids name the nodes; integer attributes stand as they are.
GML_IDS_DIRECTED = """graph [
  directed 1
  node [ id 0 group 7 ]
  node [ id 1 group -2 ]
  node [ id 2 group 7 ]
  edge [ source 0 target 1 ]
  edge [ source 1 target 0 ]
  edge [ source 1 target 2 ]
  edge [ source 1 target 2 ]
]
"""

GRAPHML = """<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
  <key id="d0" for="node" attr.name="block" attr.type="int"/>
  <graph edgedefault="undirected">
    <node id="x"><data key="d0">3</data></node>
    <node id="y"><data key="d0">3</data></node>
    <node id="z"><data key="d0">5</data></node>
    <edge source="x" target="y"/>
    <edge source="y" target="x"/>
    <edge source="y" target="z"/>
    <edge source="z" target="z"/>
  </graph>
</graphml>
"""

PAJEK = """*Vertices 4
1 "p"
2 "q"
3 "r"
4 "s"
*Edges
1 2
2 3
3 3
"""

# (case, input file, its text, extra arguments, label -> node, edges, community lines, stderr parts)
CASES = [
    ("tab 1-based, each edge once", "net.tsv", "1\t2\n2\t3\n3\t1\n3\t4\n", [],
     {"1": 1, "2": 2, "3": 3, "4": 4}, {(1, 2), (2, 3), (1, 3), (3, 4)}, None, []),
    ("space 0-based, both directions", "net.txt", "0 1\n1 0\n1 2\n2 1\n", [],
     {"0": 1, "1": 2, "2": 3}, {(1, 2), (2, 3)}, None, []),
    ("integer labels sort numerically", "net.txt", "10 9\n9 2\n", [],
     {"2": 1, "9": 2, "10": 3}, {(2, 3), (1, 2)}, None, []),
    ("string labels sort as strings; a first line of names is noted", "net.txt",
     "bob alice\ncarol bob\n", [],
     {"alice": 1, "bob": 2, "carol": 3}, {(1, 2), (2, 3)}, None,
     ["note: ", "net.txt:1: the first line ('bob alice') was read as an edge; give --header if "
      "it names the columns"]),
    ("mixed labels sort as strings", "net.txt", "a 1\n1 10\n", [],
     {"1": 1, "10": 2, "a": 3}, {(1, 3), (1, 2)}, None, ["the first line ('a 1') was read"]),
    ("header row named by its columns, any case", "net.csv",
     "# exported\nSource,TARGET,weight\n1,2,0.5\n2,3,1\n", ["--weight", "NONE"],
     {"1": 1, "2": 2, "3": 3}, {(1, 2), (2, 3)}, None, []),
    ("quoted header row", "net.csv", '"from","to"\nx,y\n', [],
     {"x": 1, "y": 2}, {(1, 2)}, None, []),
    ("--header skips a first line of any words", "net.txt", "u v\n1 2\n2 3\n", ["--header"],
     {"1": 1, "2": 2, "3": 3}, {(1, 2), (2, 3)}, None, []),
    ("comma, weights, comments, blank lines", "net.csv",
     "# source,target,weight\n% more\n\n10,20,0.5\n  20 , 30 ,1.5\n", ["--weight", "NONE"],
     {"10": 1, "20": 2, "30": 3}, {(1, 2), (2, 3)}, None, []),
    ("repeats and self-loops dropped and counted", "net.txt",
     "1 2\n2 1\n1 2\n2 2\n2 3\n3 3\n", [],
     {"1": 1, "2": 2, "3": 3}, {(1, 2), (2, 3)}, None,
     ["dropped 2 self-loops", "dropped 1 repeated edge"]),
    ("GML labels, string community attribute, isolated node", "clubs.gml", GML_CLUBS,
     ["--community-attr", "club"],
     {"ann": 1, "bea": 2, "cid": 3, "dan": 4}, {(1, 2), (2, 3), (1, 3), (3, 4)},
     [("1", "1"), ("2", "2"), ("3", "1"), ("4", "3")],
     ["dropped 1 self-loop", "dropped 1 repeated edge", "dropped 1 isolated node (eve)"]),
    ("directed GML ids, integer community attribute", "ids.gml", GML_IDS_DIRECTED,
     ["--community-attr", "group"],
     {"0": 1, "1": 2, "2": 3}, {(1, 2), (2, 3)},
     [("1", "7"), ("2", "-2"), ("3", "7")], ["dropped 1 repeated edge"]),
    ("GraphML with integer attribute", "g.graphml", GRAPHML,
     ["--community-attr", "block", "--weight", "NONE"],
     {"x": 1, "y": 2, "z": 3}, {(1, 2), (2, 3)}, [("1", "3"), ("2", "3"), ("3", "5")],
     ["dropped 1 self-loop", "dropped 1 repeated edge"]),
    ("Pajek vertex labels", "p.net", PAJEK, [],
     {"p": 1, "q": 2, "r": 3}, {(1, 2), (2, 3)}, None,
     ["dropped 1 self-loop", "dropped 1 isolated node (s)"]),
    ("format option overrides the extension", "graph.dat", GML_CLUBS, ["--format", "gml"],
     {"ann": 1, "bea": 2, "cid": 3, "dan": 4}, {(1, 2), (2, 3), (1, 3), (3, 4)}, None,
     ["dropped 1 isolated node (eve)"]),
]


@pytest.mark.parametrize(
    "name, text, extra, numbers, edges, communities, messages",
    [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_converts_each_input_form(tmp_path, run, name, text, extra, numbers, edges,
                                  communities, messages):
    source = tmp_path / name
    source.write_text(text)
    out = tmp_path / "out"
    outcome = run(convert, source, "--out", out, *extra)
    assert outcome.code == 0, outcome.err
    network = out / (source.stem + ".txt")
    assert edge_set(read_valid_network(network)) == edges
    assert (out / "nodes.tsv").read_text().splitlines()[0] == "label\tnode"
    assert dict((label, int(node)) for label, node in
                read_two_columns(out / "nodes.tsv", header=True)) == numbers
    if communities is None:
        assert not (out / "community.txt").exists()
    else:
        assert read_two_columns(out / "community.txt") == communities
    for part in messages:
        assert part in outcome.err
    # Beside the messages, one line says how the weights were read.
    notes = [line for line in outcome.err.splitlines()
             if line.startswith(f"note: {source}: read with")]
    assert len(notes) == 1, outcome.err
    if not messages:
        assert outcome.err.splitlines() == notes


def test_communities_file_numbers_values_by_first_appearance(tmp_path, run):
    (tmp_path / "net.txt").write_text("a b\nb c\nc d\nx y\n")
    # d's line comes first, so its value is community 1; unknown and dropped labels are ignored.
    (tmp_path / "groups.txt").write_text("# label group\nd left\nc left\nb right\na right\n"
                                         "ghost left\nb right\n")
    outcome = run(convert, tmp_path / "net.txt", "--out", tmp_path / "out", "--communities",
                  tmp_path / "groups.txt")
    assert outcome.code == 0, outcome.err
    assert read_two_columns(tmp_path / "out" / "community.txt") == [
        ("1", "2"), ("2", "2"), ("3", "1"), ("4", "1")]
    assert "1 label of" in outcome.err and "is not a node of the network" in outcome.err
    assert "2 nodes have no community" in outcome.err  # x and y


def test_integer_communities_file_keeps_values(tmp_path, run):
    (tmp_path / "net.txt").write_text("1 2\n2 3\n")
    (tmp_path / "groups.txt").write_text("3,0\n1,12\n2,12\n")
    outcome = run(convert, tmp_path / "net.txt", "--out", tmp_path, "--name", "n.txt",
                  "--communities", tmp_path / "groups.txt")
    assert outcome.code == 0, outcome.err
    assert read_two_columns(tmp_path / "community.txt") == [("1", "12"), ("2", "12"), ("3", "0")]


# (case, file name, file text or None for no file, extra arguments, part of the message)
ERRORS = [
    ("missing file", "absent.txt", None, [], "absent.txt: cannot read: no such file"),
    ("unknown format", "net.txt", "1 2\n", ["--format", "dot"], "unknown format 'dot'"),
    ("empty graph", "net.txt", "# nothing\n1 1\n", [], "no edge between two distinct nodes"),
    ("one label on a line", "net.txt", "1 2\n3\n", [], "net.txt:2: expected two node labels"),
    ("malformed GML", "bad.gml", "graph [ node [ id 1 ", [], "cannot read as gml"),
    ("attribute from an edge list", "net.txt", "1 2\n", ["--community-attr", "club"],
     "--community-attr needs a GML or GraphML input"),
    ("attribute nobody has", "clubs.gml", GML_CLUBS, ["--community-attr", "team"],
     "no node has the attribute 'team'"),
    ("communities file missing", "net.txt", "1 2\n", ["--communities", "nofile.txt"],
     "nofile.txt: cannot read"),
    ("output would overwrite the input", "net.txt", "1 2\n", ["--name", "net.txt", "--out", "."],
     "would overwrite the input"),
]


@pytest.mark.parametrize("name, text, extra, message", [case[1:] for case in ERRORS],
                         ids=[case[0] for case in ERRORS])
def test_errors_are_one_line_with_no_output(tmp_path, run, monkeypatch, name, text, extra,
                                            message):
    monkeypatch.chdir(tmp_path)
    if text is not None:
        (tmp_path / name).write_text(text)
    before = sorted(p.name for p in tmp_path.iterdir())
    arguments = [name, *extra] if "--out" in extra else [name, "--out", "out", *extra]
    outcome = run(convert, *arguments)
    assert outcome.code == 1
    assert outcome.err.count("\n") == 1 and outcome.err.startswith("python3 -m commpare convert: error:")
    assert message in outcome.err
    assert sorted(p.name for p in tmp_path.iterdir()) == before


# Two weighted edges and one without the attribute.
GML_WEIGHTS = """graph [
  node [ id 1 ]
  node [ id 2 ]
  node [ id 3 ]
  edge [ source 1 target 2 weight 5 ]
  edge [ source 2 target 3 weight 0.5 ]
  edge [ source 3 target 1 ]
]
"""


def test_weights_are_read_from_the_attribute_named_and_help_says_how_an_edge_lacks_one(
        tmp_path, run):
    (tmp_path / "w.gml").write_text(GML_WEIGHTS)
    outcome = run(convert, tmp_path / "w.gml", "--out", tmp_path / "out")
    assert outcome.code == 0, outcome.err
    # the note names the attribute, whatever the weights
    assert f"{tmp_path / 'w.gml'}: read with weights, from the edge attribute 'weight'" in \
        outcome.err
    lines = (tmp_path / "out" / "w.txt").read_text().splitlines()
    assert lines[:2] == ["1\t2\t5", "1\t3\t1"]
    # what --help says of an edge without a weight is what the reader does: a GML edge
    # weighs 1, an edge list with a weight on some lines only is refused
    helped = run(convert, "--help")
    text = " ".join(helped.out.split())
    assert "1 for a GML, GraphML or Pajek edge without the attribute" in text
    assert "an edge list gives the third column on every line or on none" in text
    (tmp_path / "half.txt").write_text("1 2 5\n2 3\n")
    refused = run(convert, tmp_path / "half.txt", "--out", tmp_path / "out2")
    assert refused.code == 1 and "half.txt:2: no weight where the first edge has one" in \
        refused.err
