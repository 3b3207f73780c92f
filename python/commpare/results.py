"""What a run yields, in the caller's node ids: `RunResult` and its `Member`s, from a run in
this process or from any commpare JSON document (`load`).

Members are light: each holds its figures and reads its membership only when `membership`,
`communities` or `to_igraph` is first asked for, from the run kept in the compiled module or
from the document.
"""

import json
import math
import numbers
import os

from .document import check_document, document_node_count
from .front import front_flags
from .wording import counted


class Member:
    """One member of the run's archive, in the caller's node ids.

    `index`: its place in the archive; `raw` and `rescaled`: the two objective values as
    evaluated and after the archive's rescaling to [0, 1]; `Q`: its modularity;
    `community_count`; `NMI`: against the ground truth, or None without one; `distance`: from
    the nearest reference point (maximum-distance selection); `dominated`: another partition of
    the archive weakly dominates it; `duplicate_of`: the index of an earlier member with the
    same partition, or None. `membership` (node -> community index) and `communities` (a list
    of sets of nodes, in community-index order, as networkx gives communities) cover every
    node of the graph.
    """

    __slots__ = ("index", "raw", "rescaled", "Q", "distance", "community_count", "NMI",
                 "dominated", "duplicate_of", "_source", "_membership", "_communities")

    def __init__(self, source, index, figures):
        self._source = source
        self.index = index
        (self.raw, self.rescaled, self.Q, self.distance, self.community_count, self.NMI,
         self.dominated, self.duplicate_of) = figures
        self._membership = None
        self._communities = None

    def _indices(self):
        indices = self._source.membership(self.index)
        if indices is None:
            raise ValueError(f"the document holds no membership for member {self.index} (a "
                             "command-line JSON keeps only the selection's answers)")
        return indices

    @property
    def membership(self):
        if self._membership is None:
            self._membership = dict(zip(self._source.nodes, self._indices()))
        return self._membership

    @property
    def communities(self):
        if self._communities is None:
            communities = [set() for _ in range(self.community_count)]
            for node, community in zip(self._source.nodes, self._indices()):
                communities[community].add(node)
            self._communities = communities
        return self._communities

    def to_igraph(self, graph):
        """An igraph VertexClustering of `graph` (the igraph graph the run searched, or one
        with the same nodes: by "name" when its names are unique, else by the networkx node
        of igraph.Graph.from_networkx ("_nx_name"), else by index)."""
        import igraph

        from .graph_input import igraph_vertex_names

        names = igraph_vertex_names(graph)
        membership = self.membership
        missing = [name for name in names if name not in membership]
        if missing or len(names) != len(membership):
            shown = repr(missing[0]) if missing else f"{counted(len(membership), 'node')}, not {len(names)}"
            raise ValueError(f"the igraph graph does not have the run's nodes ({shown})")
        return igraph.VertexClustering(graph, [membership[name] for name in names])

    def __repr__(self):
        return (f"Member(index={self.index}, raw={self.raw}, Q={self.Q!r}, "
                f"communities={self.community_count}"
                + (", dominated" if self.dominated else "")
                + (f", duplicate_of={self.duplicate_of}" if self.duplicate_of is not None
                   else "") + ")")


def distinct_members(members):
    """The members in their order, each partition once: a member that repeats an earlier
    member's partition (`duplicate_of`), or one listed before, is left out."""
    kept = []
    seen = set()
    for member in members:
        partition = member.index if member.duplicate_of is None else member.duplicate_of
        if partition not in seen:
            seen.add(partition)
            kept.append(member)
    return kept


class ProfileEntry:
    """One member of the resolution profile of a run over objectives 16 and 17: the member
    whose Q_gamma = I - gamma * S is the highest of the archive for every gamma from
    `gamma_low` to `gamma_high` (0 for the first entry, math.inf for the last).
    `communities`; `Q`, its modularity; `gamma_hat`, the resolution at which it best fits a
    planted-partition model, or None without one; `stable`, whether gamma_hat lies in its
    range; `member`, the archive `Member`."""

    __slots__ = ("member", "gamma_low", "gamma_high", "communities", "Q", "gamma_hat", "stable")

    def __init__(self, member, gamma_low, gamma_high, communities, Q, gamma_hat, stable):
        self.member = member
        self.gamma_low = gamma_low
        self.gamma_high = gamma_high
        self.communities = communities
        self.Q = Q
        self.gamma_hat = gamma_hat
        self.stable = stable

    def __repr__(self):
        return (f"ProfileEntry(member={self.member.index}, gamma=[{self.gamma_low:.6g}, "
                f"{self.gamma_high:.6g}], communities={self.communities}, Q={self.Q!r}, "
                f"gamma_hat={self.gamma_hat!r}" + (", stable" if self.stable else "") + ")")


def profile_entries(archive, rows):
    """ProfileEntry objects of (member index, low, high, communities, Q, gamma_hat, stable)
    rows, as the compiled module and the JSON give them."""
    return [ProfileEntry(archive[index], low, math.inf if high is None else high, communities,
                         math.nan if Q is None else Q, gamma_hat, bool(stable))
            for index, low, high, communities, Q, gamma_hat, stable in rows]


class RunResult:
    """What a run yields.

    `archive`: every member as the run kept it, in archive order; `front`: the Pareto front,
    the members no other partition weakly dominates, one per distinct partition, in archive
    order; `selected`: the members the selection picked, best first, each partition once
    (under max-modularity
    `selected[0]` is the member of highest Q); `reported`: the member the full report names
    under maximum-distance selection or the member a "stable" or "knee" selection chose, else
    None, with its figures in `report`; `pearson`,
    `seed`, `parameters`, `threads`, `generations_run`, `elapsed_ms`, `nodes` (the caller's
    node ids in node-index order); `profile`: for objectives 16 and 17 the resolution
    profile, a list of `ProfileEntry` in order of gamma (empty for other objectives);
    `selection_note`: why the "stable" or "knee" selection fell back on the member of highest
    Q, or None; `stop`: for a run asked to stop on convergence, why it
    stopped ({"reason": "converged" or "generation cap", "generations": the generations run,
    "quiet_generations": those at the end that extended nothing}), else None. `to_json()` gives the document the command line writes,
    with every membership and the node labels; `to_dataframe()` a pandas table.
    """

    def __init__(self, source, parameters):
        self._source = source
        self.nodes = source.nodes
        self.archive = [Member(source, i, figures) for i, figures in enumerate(source.figures())]
        self.front = [m for m in self.archive if not m.dominated and m.duplicate_of is None]
        self.selected = distinct_members(self.archive[i] for i in source.selected)
        self.report = source.reported
        self.reported = self.archive[self.report["index"]] if self.report else None
        self.profile = profile_entries(self.archive, source.profile)
        self.selection_note = source.selection_note or None
        self.pearson = source.pearson
        self.seed = source.seed
        self.threads = source.threads
        self.generations_run = source.generations_run
        self.elapsed_ms = source.elapsed_ms
        self.stop = source.stop
        self.parameters = parameters
        self._network = None  # the Network searched and the reference given, for explore()
        self._reference = None

    def to_json(self):
        return self._source.json()

    def choose(self, rule):
        """(member, note) that the rule "stable" or "knee" chooses on this run, as
        `selection=rule` would have answered (the search does not depend on the selection):
        the note says why it fell back on the member of highest Q, else it is None. A loaded
        document asks the compiled module's rule too, with the members' values it holds."""
        index, note = self._source.choose(rule)
        return (None if index is None else self.archive[index]), (note or None)

    def to_dataframe(self):
        """One row per archive member, indexed by its archive index: the raw and rescaled
        values, Q, NMI, community count, dominated and duplicateOf. Needs pandas."""
        import pandas

        rows = [{"raw_first": m.raw[0], "raw_second": m.raw[1],
                 "rescaled_first": m.rescaled[0], "rescaled_second": m.rescaled[1],
                 "Q": m.Q, "NMI": m.NMI, "communities": m.community_count,
                 "dominated": m.dominated, "duplicateOf": m.duplicate_of}
                for m in self.archive]
        frame = pandas.DataFrame(rows, index=pandas.RangeIndex(len(rows), name="index"),
                                 columns=["raw_first", "raw_second", "rescaled_first",
                                          "rescaled_second", "Q", "NMI", "communities",
                                          "dominated", "duplicateOf"])
        frame["duplicateOf"] = frame["duplicateOf"].astype("Int64")
        frame["NMI"] = frame["NMI"].astype(float)
        return frame

    def explore(self, path):
        """Writes one self-contained HTML page to `path`: the front, every member's partition
        drawn on the network (node by node up to 3,000 nodes; above that its largest
        communities as nodes, with their sizes and the links between the largest) and the
        comparison of two members.
        It opens offline in any browser. A loaded document draws the network it leads back
        to, as `python3 -m commpare explore` finds it."""
        from .atomic import write_text
        from .pages import front_page, result_page, run_page

        if self._network is not None:
            page = result_page(self)
        elif self._source.path is not None:
            page = run_page(self._source.path)  # the network the document leads back to
        else:
            document = json.loads(self.to_json())
            page = front_page(document, labels=[str(node) for node in self.nodes],
                              source=self._source.path or "")
        write_text(os.fspath(path), page)

    def __repr__(self):
        return (f"RunResult(seed={self.seed}, archive={len(self.archive)} members, "
                f"front={len(self.front)}, selected={[m.index for m in self.selected]})")


def answer(result):
    """(member, why) of the member a run gives as its answer: the member a "stable" or
    "knee" rule chose, the reported member (max-distance), the first selected member
    (max-modularity), or else the front's member of highest Q; (None, why) for an empty
    archive."""
    rule = result.parameters.get("selection") if result.parameters else None
    if result.reported is not None and rule in ("stable", "knee"):
        return result.reported, f"the member the {rule} rule chose"
    if result.reported is not None:
        return result.reported, "the reported member"
    if result.selected:
        return result.selected[0], "the first selected member"
    if result.front:
        return max(result.front, key=lambda m: m.Q), "the member of highest Q"
    return None, "an empty archive"


# ---------------------------------------------------------------------------------------------
# Node labels in JSON


# What JSON holds exactly: its texts, whole numbers of 64 bits (the compiled module keeps
# them as such), finite floats (written to read back to the same bits), and arrays for
# tuples. Any other id is an object naming its type: {"int": digits} beyond 64 bits,
# {"float": "nan" | "inf" | "-inf"}, {"frozenset": [items]}.
_INT_RANGE = range(-2**63, 2**64)


def _plain(node):
    if isinstance(node, str) or node is None or isinstance(node, bool):
        return node
    if isinstance(node, numbers.Integral):
        value = int(node)
        return value if value in _INT_RANGE else {"int": str(value)}
    if isinstance(node, numbers.Real):
        value = float(node)
        return value if math.isfinite(value) else {"float": repr(value)}
    if isinstance(node, tuple):
        return [_plain(part) for part in node]
    if isinstance(node, frozenset):
        return {"frozenset": sorted((_plain(item) for item in node),
                                    key=lambda item: json.dumps(item, sort_keys=True))}
    raise ValueError(f"node {node!r} of type {type(node).__name__} cannot be written to JSON "
                     "and read back; give the graph ids that are texts, numbers, tuples or "
                     "frozensets of these")


def _same_id(original, restored):
    if isinstance(original, float) and math.isnan(original):
        return isinstance(restored, float) and math.isnan(restored)
    return original == restored and hash(original) == hash(restored)


def label_text(nodes):
    """The node ids as a JSON array that load() reads back to the same ids (see _plain).
    Raises ValueError naming the first id that would not come back as itself."""
    plain = [_plain(node) for node in nodes]
    for node, value in zip(nodes, plain):
        restored = _node_of(json.loads(json.dumps(value)))
        if not _same_id(node, restored):
            raise ValueError(f"node {node!r} of type {type(node).__name__} would be read back "
                             f"from JSON as {restored!r}")
    return json.dumps(plain, ensure_ascii=False)


def _node_of(value):
    """A node id read back from the JSON: arrays become tuples, and the objects of _plain
    the ids they name."""
    if isinstance(value, list):
        return tuple(_node_of(part) for part in value)
    if isinstance(value, dict):
        if "int" in value:
            return int(value["int"])
        if "float" in value:
            return float(value["float"])
        if "frozenset" in value:
            return frozenset(_node_of(item) for item in value["frozenset"])
    return value


# ---------------------------------------------------------------------------------------------
# Sources: where members read their figures


class CoreSource:
    """A run in this process: the compiled module's RunOutput and the caller's nodes."""

    path = None

    def __init__(self, output, nodes, network_source=None):
        self._output = output
        self.nodes = nodes
        self._network_source = network_source  # where the network was read from, or None
        self.selected = output.selected
        self.reported = output.reported
        self.profile = output.profile
        self.selection_note = output.selection_note
        self.pearson = output.pearson
        self.seed = output.seed
        self.threads = output.threads
        self.generations_run = output.generations_run
        self.elapsed_ms = output.elapsed_ms
        self.stop = output.stop

    def figures(self):
        return self._output.figures()

    def membership(self, index):
        return self._output.membership(index)

    def choose(self, rule):
        return self._output.choose(rule)

    def json(self):
        source = "" if self._network_source is None else json.dumps(self._network_source)
        return self._output.json(label_text(self.nodes), source)


def _pair(values):
    return tuple(math.nan if v is None else v for v in values)


class DocumentSource:
    """A commpare JSON document: node labels from network.labels, or 1..n (the command line's
    node numbers) without them."""

    def __init__(self, document, path=None):
        self.path = path
        self._document = document
        network = document.get("network") or {}
        count = document_node_count(document)
        labels = network.get("labels")
        # A node count that no membership or label backs stays a range: nothing of its size
        # is made before a membership is read, and the document holds none.
        held = any(isinstance(entry.get("membership"), list) for entry in
                   document.get("archive") or []) or bool((document.get("reported") or {})
                                                          .get("membership"))
        self.nodes = ([_node_of(label) for label in labels] if isinstance(labels, list)
                      else list(range(1, count + 1)) if held else range(1, count + 1))
        archive = document.get("archive") or []
        if all("dominated" in entry for entry in archive):
            dominated = [bool(entry["dominated"]) for entry in archive]
            duplicate_of = [entry.get("duplicateOf") for entry in archive]
        else:
            dominated, duplicate_of = front_flags(archive)
        reported = document.get("reported")
        # A member's distance is in the document for the reported member alone.
        distance = {reported.get("index"): reported.get("distance")} if reported else {}
        self._figures = [(_pair(entry["raw"]), _pair(entry["rescaled"]),
                          math.nan if entry.get("Q") is None else entry["Q"], distance.get(i),
                          entry.get("communities", 0), entry.get("NMI"), dominated[i],
                          duplicate_of[i])
                         for i, entry in enumerate(archive)]
        selection = document.get("selection") or {}
        self.selected = list(selection.get("indices") or [])
        self.selection_note = selection.get("note")
        self.reported = ({key: reported.get(key) for key in
                          ("index", "NMI", "CommNum", "cnAve", "cnDiff")} if reported else None)
        self.profile = [(entry.get("member"), entry.get("gammaLow"), entry.get("gammaHigh"),
                         entry.get("communities"), entry.get("Q"), entry.get("gammaHat"),
                         entry.get("stable")) for entry in document.get("profile") or []]
        self.pearson = document.get("pearsonAverage")
        self.seed = document.get("seed")
        self.threads = (document.get("options") or {}).get("threads")
        self.generations_run = document.get("generationsRun")
        self.elapsed_ms = document.get("elapsedMs")
        stop = document.get("stop")
        self.stop = None if stop is None else {
            "reason": stop.get("reason"), "generations": stop.get("generations"),
            "quiet_generations": stop.get("quietGenerations")}

    def figures(self):
        return self._figures

    def membership(self, index):
        entry = self._document["archive"][index]
        if entry.get("membership") is not None:
            return entry["membership"]
        reported = self._document.get("reported")
        if reported and reported.get("index") == index and reported.get("membership"):
            return reported["membership"]
        return None

    def choose(self, rule):
        from ._loader import load_core

        arguments = self._document.get("arguments") or {}
        objectives = (arguments.get("firstObjective"), arguments.get("secondObjective"))
        if not all(isinstance(i, int) and not isinstance(i, bool) for i in objectives):
            raise ValueError("choose() needs the document's arguments.firstObjective and "
                             "arguments.secondObjective")
        members = [(raw, rescaled, Q, communities, dominated, duplicate_of)
                   for raw, rescaled, Q, _, communities, _, dominated, duplicate_of
                   in self._figures]
        return load_core().choose(rule, objectives, members, len(self.nodes))

    def json(self):
        return json.dumps(self._document, indent=2, ensure_ascii=False) + "\n"

    def parameters(self):
        arguments = self._document.get("arguments") or {}
        options = self._document.get("options") or {}
        selection = {0: "archive", 1: "max-modularity", 2: "max-distance"}
        return {
            "objectives": (arguments.get("firstObjective"), arguments.get("secondObjective")),
            "archive_size": arguments.get("archiveSize"),
            "population": arguments.get("populationSize"),
            "generations": arguments.get("generationCount"),
            "crossover": arguments.get("crossoverRate"),
            "mutation": arguments.get("mutationRate"),
            "selection": ((self._document.get("selection") or {}).get("rule")
                          or selection.get(arguments.get("selectionType"))),
            "search": options.get("search"),
            "threads": options.get("threads"),
        }


def load(path):
    """The RunResult of a commpare JSON file: one written by `RunResult.to_json()`,
    `python3 -m commpare run` or the command line (whose nodes are 1..n). A command-line
    document holds memberships only for the selection's answers; reading another member's
    `membership` raises ValueError."""
    path = os.fspath(path)
    try:
        with open(path, encoding="utf-8") as stream:
            document = json.load(stream)
    except OSError as error:
        raise ValueError(f"{path}: cannot read: {error.strerror or error}") from None
    except json.JSONDecodeError as error:
        raise ValueError(f"{path}: not valid JSON ({error})") from None
    except RecursionError:
        raise ValueError(f"{path}: not a commpare run's JSON (nested too deeply)") from None
    if not isinstance(document, dict) or not isinstance(document.get("archive"), list):
        raise ValueError(f"{path}: not a commpare run's JSON (no archive)")
    check_document(document, path)
    source = DocumentSource(document, path)
    return RunResult(source, source.parameters())
