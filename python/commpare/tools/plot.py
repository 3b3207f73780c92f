"""Pictures of a commpare run from its JSON results file.

Writes, by default beside the JSON file (<stem> is its name without .json):

  <stem>_front.png    the archive in rescaled objective values, the reported
                      solution (selection type 2) marked, other selected
                      members ringed and, with --reference, the points of a
                      reference file;
  <stem>_network.png  the network, nodes coloured by the communities of the
                      run's answer (the member a rule chose, the reported
                      member, the first selected member, or else the member
                      of highest Q; spring layout with a fixed seed), for
                      networks of at most --max-nodes nodes.

The network file is --network, or else the one the run read: the file a Python
run's JSON records (network.source), read as the run read it, or the JSON's
arguments.networkFile, looked up beside the JSON (where commpare writes its
results) and then relative to the JSON's folder.
"""

import argparse
import json
import os
import sys

from .cli import run_tool
from ..formats import FormatError
from ..formats import read_reference_points as read_reference
from ..network_files import run_network
from ..results import answer, load
from ..wording import counted

LAYOUT_SEED = 7


class PlotError(FormatError):
    """A fault in the inputs, reported as one line."""


def load_run(path):
    try:
        with open(path, encoding="utf-8") as stream:
            run = json.load(stream)
    except OSError as error:
        raise PlotError(f"{path}: cannot read: {error.strerror or error}")
    except ValueError as error:
        raise PlotError(f"{path}: not valid JSON: {error}")
    for key in ("archive", "objectives"):
        if key not in run:
            raise PlotError(f"{path}: no '{key}' entry; is this a commpare results file?")
    return run


def shown(value):
    """A figure for a title or legend; commpare writes null for a value that is not a number."""
    return "n/a" if value is None else f"{value:.3f}"


def objective_label(run, which):
    objective = run["objectives"][which]
    return f"objective {objective['id']} ({objective['name']}), rescaled"


def front_figure(run, reference, title):
    import matplotlib.pyplot as plt

    archive = run["archive"]
    points = {
        entry["index"]: entry["rescaled"]
        for entry in archive
        if entry.get("rescaled") and None not in entry["rescaled"]
    }
    figure, axes = plt.subplots(figsize=(6, 5), dpi=110)
    if reference:
        axes.scatter([p[0] for p in reference], [p[1] for p in reference], marker="x",
                     color="0.45", label=f"reference points ({len(reference)})", zorder=2)
    axes.scatter([p[0] for p in points.values()], [p[1] for p in points.values()], s=22,
                 color="tab:blue", label=f"archive ({len(archive)})", zorder=3)
    reported = run.get("reported")
    reported_index = reported["index"] if reported else None
    selected = [i for i in (run.get("selection") or {}).get("indices", [])
                if i in points and i != reported_index]
    if selected:
        axes.scatter([points[i][0] for i in selected], [points[i][1] for i in selected], s=90,
                     facecolors="none", edgecolors="tab:orange", linewidths=1.5,
                     label="selected", zorder=4)
    if reported_index in points:
        text = f"reported (index {reported_index}, Q {shown(reported['Q'])}"
        if reported.get("NMI") is not None:
            text += f", NMI {shown(reported['NMI'])}"
        axes.scatter([points[reported_index][0]], [points[reported_index][1]], s=200,
                     marker="*", color="tab:red", edgecolors="black", linewidths=0.6,
                     label=text + ")", zorder=5)
    axes.set_xlabel(objective_label(run, "first"))
    axes.set_ylabel(objective_label(run, "second"))
    axes.set_title(title)
    axes.grid(True, color="0.9")
    axes.legend(fontsize="small", loc="best")
    figure.tight_layout()
    return figure


def network_figure(membership, network, title):
    """The network's nodes coloured by `membership` (a community index per node index)."""
    import matplotlib.pyplot as plt
    import networkx as nx

    if len(network.nodes) != len(membership):
        raise PlotError(f"{network.path} has {counted(len(network.nodes), 'node')} but the "
                        f"run's members cover {counted(len(membership), 'node')}")
    graph = nx.Graph()
    graph.add_nodes_from(range(len(membership)))
    graph.add_edges_from(network.edges)
    layout = nx.spring_layout(graph, seed=LAYOUT_SEED)
    communities = sorted(set(membership))
    palette = plt.get_cmap("tab20" if len(communities) > 10 else "tab10")
    colour_of = {c: palette(i % palette.N) for i, c in enumerate(communities)}
    small = graph.number_of_nodes() <= 60
    figure, axes = plt.subplots(figsize=(6, 6), dpi=110)
    nx.draw_networkx_edges(graph, layout, ax=axes, edge_color="0.7",
                           width=0.8 if small else 0.4)
    nx.draw_networkx_nodes(graph, layout, ax=axes, node_size=140 if small else 25,
                           node_color=[colour_of[membership[v]] for v in graph.nodes],
                           edgecolors="black", linewidths=0.4)
    if small:
        nx.draw_networkx_labels(graph, layout, ax=axes, font_size=6,
                                labels={v: str(node) for v, node in enumerate(network.nodes)})
    axes.set_title(title)
    axes.set_axis_off()
    figure.tight_layout()
    return figure


def save(figure, path):
    import matplotlib.pyplot as plt

    try:
        figure.savefig(path)
    except OSError as error:
        raise PlotError(f"{path}: cannot write: {error.strerror or error}")
    finally:
        plt.close(figure)
    print(f"wrote {path}")


def plot(args):
    try:
        draw(args)
    except FormatError:
        raise
    except ValueError as error:  # from load(): a document it cannot read
        raise PlotError(str(error)) from None
    except (KeyError, TypeError, IndexError) as error:
        raise PlotError(f"{args.json}: unexpected content ({type(error).__name__}: {error})")


def draw(args):
    import matplotlib

    matplotlib.use("Agg")
    run = load_run(args.json)
    reference = read_reference(args.reference) if args.reference else []
    folder = args.out or os.path.dirname(os.path.abspath(args.json))
    stem = os.path.basename(args.json)
    stem = stem[:-5] if stem.endswith(".json") else stem
    network_name = os.path.basename((run.get("arguments") or {}).get("networkFile") or stem)
    os.makedirs(folder, exist_ok=True)

    save(front_figure(run, reference, f"{network_name}: archive front"),
         os.path.join(folder, f"{stem}_front.png"))

    result = load(args.json)
    member, which = answer(result)
    if member is None:
        print("no member to draw (empty archive); network drawing skipped", file=sys.stderr)
        return
    try:
        labels = member.membership
    except ValueError:
        print(f"the JSON holds no membership for {which} (index {member.index}); network "
              "drawing skipped", file=sys.stderr)
        return
    if len(labels) != len(result.nodes):
        raise PlotError(f"the membership of {which} (index {member.index}) covers "
                        f"{counted(len(labels), 'node')}; the run's network has "
                        f"{counted(len(result.nodes), 'node')}")
    membership = [labels[node] for node in result.nodes]
    if len(membership) > args.max_nodes:
        print(f"{counted(len(membership), 'node')}, more than --max-nodes {args.max_nodes}; "
              "network drawing skipped", file=sys.stderr)
        return
    network = run_network(run, args.json, args.network)
    if network is None:
        print("network file not found beside the JSON (give --network); "
              "network drawing skipped", file=sys.stderr)
        return
    title = (f"{network_name}: {which} (index {member.index}), "
             f"{counted(member.community_count, 'community', 'communities')}, Q {shown(member.Q)}")
    if member.NMI is not None:
        title += f", NMI {shown(member.NMI)}"
    save(network_figure(membership, network, title), os.path.join(folder, f"{stem}_network.png"))


def parse_arguments(argv, prog="python3 -m commpare plot"):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Draw a commpare run from its JSON results file: the archive front "
        "(<stem>_front.png) and, for networks up to --max-nodes nodes, the network coloured "
        "by the communities of the run's answer (<stem>_network.png).",
    )
    parser.add_argument("json", help="the run's <network>_<first>_<second>_result.json")
    parser.add_argument("--reference", metavar="FILE",
                        help="reference file whose points are drawn with the front")
    parser.add_argument("--network", metavar="FILE",
                        help="network file (default: the file the run read, as its JSON "
                        "records it, or its networkFile looked up beside the JSON)")
    parser.add_argument("--out", metavar="DIR",
                        help="directory for the PNG files (default: the JSON's folder)")
    parser.add_argument("--max-nodes", type=int, default=500, metavar="N",
                        help="largest network that is drawn (default: %(default)s)")
    return parser.parse_args(argv)


def main(argv=None, prog="python3 -m commpare plot"):
    return run_tool(prog, plot, parse_arguments(argv, prog))

