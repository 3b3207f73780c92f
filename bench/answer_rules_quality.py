#!/usr/bin/env -S /usr/bin/python3
"""How well the rules that choose one answer without ground truth do, against the best member.

For every graph, search and seed, one run over objectives 16 and 17 (the resolution profile)
gives four members:

  best       the archive member of highest NMI (picked knowing the truth: an upper bound on
             any rule),
  highest-Q  the member of highest modularity (selection "max-modularity"),
  stable     the widest-ranging stable member of the profile (selection "stable"),
  knee       the front member farthest beyond the line through the front's ends ("knee"),

each with its NMI (2 I / (H_A + H_B), the tool's own) and adjusted Rand index against the
planted communities, both from igraph. The rules are applied to the one finished run
(RunResult.choose), which is what a run with that selection answers.

Graphs, each generated with networkx from fixed seeds (graph seed = 1000 + repetition):
  planted-z4, planted-z6   four groups of 32 nodes, average degree 16, z_out 4 and 6
  sparse                   eight groups of 40 nodes, average degree 5, mixing 0.25
  lfr500-mu0.3             networkx's LFR, 500 nodes (tau1 3, tau2 1.5, degree 10, max 50,
                           communities of 20 to 100)
  hierarchy                two levels: 4 groups of 4 subgroups of 16 nodes (256 nodes);
                           within a subgroup p = 0.5, within a group p = 0.06, else 0.004

For the hierarchy the script also lists, per seed, every member of the profile with its NMI
against either level, and says which levels have a stable member.

Writes <out>/answer_rules.md, <out>/answer_rules.json and <out>/answer_rules.png.
"""

import argparse
import json
import math
import os
import pathlib
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python"))

GRAPHS = ["planted-z4", "planted-z6", "sparse", "lfr500-mu0.3", "hierarchy"]
RULES = ["best", "highest-Q", "stable", "knee"]
PRESETS = {
    "tiny": {"graphs": ["planted-z6", "hierarchy"], "seeds": [1], "searches": ["guided"],
             "archive": 30, "population": 20, "generations": 5},
    "full": {"graphs": GRAPHS, "seeds": [1, 2, 3, 4, 5], "searches": ["guided", "design"],
             "archive": 100, "population": 100, "generations": 60},
}


def planted(groups, size, degree, zout, seed):
    import networkx as nx

    n = groups * size
    p_in = (degree - zout) / (size - 1)
    p_out = zout / (n - size)
    graph = nx.random_partition_graph([size] * groups, p_in, p_out, seed=seed)
    return graph, [node // size for node in range(n)]


def lfr(n, mu, seed):
    import networkx as nx

    try:
        from commpare.tools.benchmark import guard_community_sizes

        guard_community_sizes()  # a seed that cannot give sizes fails instead of looping
    except ImportError:
        pass
    for attempt in range(seed, seed + 50):
        try:
            graph = nx.LFR_benchmark_graph(n, 3, 1.5, mu, average_degree=10, max_degree=50,
                                           min_community=20, max_community=100, seed=attempt)
        except nx.ExceededMaxIterations:
            continue
        graph.remove_edges_from(list(nx.selfloop_edges(graph)))
        numbers = {}
        truth = [numbers.setdefault(min(graph.nodes[v]["community"]), len(numbers))
                 for v in range(n)]
        return graph, truth
    raise RuntimeError(f"no LFR graph from seeds {seed} to {seed + 49}")


def hierarchy(seed, groups=4, subgroups=4, size=16, p_sub=0.5, p_group=0.06, p_out=0.004):
    """A two-level planted graph; returns it with its fine (subgroup) and coarse (group)
    memberships."""
    import networkx as nx

    blocks = groups * subgroups
    probabilities = [[p_sub if a == b else p_group if a // subgroups == b // subgroups else p_out
                      for b in range(blocks)] for a in range(blocks)]
    graph = nx.stochastic_block_model([size] * blocks, probabilities, seed=seed)
    graph = nx.Graph(graph)
    fine = [v // size for v in range(blocks * size)]
    coarse = [b // subgroups for b in fine]
    return graph, fine, coarse


def make_graph(name, seed):
    if name == "planted-z4":
        return planted(4, 32, 16, 4, seed) + (None,)
    if name == "planted-z6":
        return planted(4, 32, 16, 6, seed) + (None,)
    if name == "sparse":
        return planted(8, 40, 5, 1.25, seed) + (None,)
    if name == "lfr500-mu0.3":
        return lfr(500, 0.3, seed) + (None,)
    if name == "hierarchy":
        return hierarchy(seed)
    raise ValueError(f"unknown graph {name!r}; known: {', '.join(GRAPHS)}")


def agreement(truth, member):
    import igraph as ig

    labels = [member.membership[v] for v in range(len(truth))]
    return (ig.compare_communities(truth, labels, method="nmi"),
            ig.compare_communities(truth, labels, method="adjusted_rand"))


def measure_run(graph, truth, coarse, search, seed, settings):
    import commpare

    started = time.monotonic()
    result = commpare.run(graph, (16, 17), archive_size=settings["archive"],
                          population=settings["population"],
                          generations=settings["generations"], search=search, seed=seed,
                          ground_truth={v: truth[v] for v in range(len(truth))})
    wall = time.monotonic() - started
    scored = {m.index: agreement(truth, m) for m in result.archive}
    best = max(result.archive, key=lambda m: (scored[m.index][0], -m.index))
    chosen = {"best": (best, None), "highest-Q": (result.selected[0], None)}
    for rule in ("stable", "knee"):
        chosen[rule] = result.choose(rule)
    row = {"seed": seed, "wall_seconds": wall, "members": len(result.archive),
           "profile": len(result.profile)}
    for rule, (member, note) in chosen.items():
        nmi, ari = scored[member.index]
        row[rule] = {"member": member.index, "communities": member.community_count,
                     "Q": member.Q, "NMI": nmi, "ARI": ari, "fallback": note is not None}
        if coarse is not None:
            row[rule]["NMI_coarse"] = agreement(coarse, member)[0]
    if coarse is not None:
        levels = []
        for entry in result.profile:
            fine_nmi = scored[entry.member.index][0]
            coarse_nmi = agreement(coarse, entry.member)[0]
            levels.append({"member": entry.member.index, "communities": entry.communities,
                           "gamma_low": entry.gamma_low,
                           "gamma_high": None if math.isinf(entry.gamma_high)
                           else entry.gamma_high,
                           "gamma_hat": entry.gamma_hat, "stable": entry.stable,
                           "NMI_fine": fine_nmi, "NMI_coarse": coarse_nmi})
        row["levels"] = levels
    return row


def mean(values):
    values = [v for v in values if v is not None]
    return statistics.fmean(values) if values else None


def level_found(levels, key):
    """The stable member that matches a level best (NMI >= 0.9), or None."""
    matches = [entry for entry in levels if entry["stable"] and entry[key] >= 0.9]
    return max(matches, key=lambda e: e[key]) if matches else None


RULES_TEXT = """## The rules

- **stable** (objectives 16 and 17 only): of the stable members of the resolution profile
  (γ̂ lies in the member's range of γ), leaving out one community and all singletons, the
  member whose range of ln γ, clipped to the window γ from 0.01 to 100, is widest; the lower
  γ wins a tie. A member with γ̂ = 0 has no link between its communities (the connected
  components, or unions of them): it fits at every γ near 0, so it answers only when no
  member that splits a component is stable.
- **knee** (any pair): of the Pareto front, the member farthest from the line through the
  front's two ends (its least first value and its least second value), on the side of the
  ideal point, in rescaled values; the earliest wins a tie. A member nearer the line than
  10⁻⁹ times the line's length lies on it.
- Neither rule answers a member of negative modularity while the Pareto front holds a member
  of Q ≥ 0.
- When no member qualifies, the answer is the member of highest Q, with a note that says why.
- The profile leaves out a member whose range of γ is narrower than 10⁻⁹ times its upper end:
  such a range is rounding in the crossing of nearly equal lines (on a complete graph the
  line of every partition passes through one point, γ = n / (n − 1)), not a member.
- The rules live in the compiled engine: a run's `selection`, `--select`,
  `RunResult.choose()` and the `choose()` of a document read back with `commpare.load` all
  ask the same code, which for a loaded document computes the profile again from the
  members' values.
"""


def write_markdown(path, table, settings, command):
    lines = ["# Choosing one answer without ground truth", "", RULES_TEXT,
             "## How the rules do", "",
             f"Command: `{command}`", "",
             f"Runs over objectives 16 and 17: archive {settings['archive']}, population "
             f"{settings['population']}, {settings['generations']} generations; run seeds "
             f"{settings['seeds']} (graph seed 1000 + run seed), means over the seeds. "
             "`fallbacks`: runs where the rule found no member and answered with the member of "
             "highest Q.", "",
             "| graph | search | best NMI | highest-Q NMI | stable NMI | knee NMI | best ARI | "
             "highest-Q ARI | stable ARI | knee ARI | stable fallbacks | knee fallbacks |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for row in table:
        figures = row["mean"]
        cells = [f"{figures[rule]['NMI']:.3f}" for rule in RULES]
        cells += [f"{figures[rule]['ARI']:.3f}" for rule in RULES]
        cells += [str(figures["stable"]["fallbacks"]), str(figures["knee"]["fallbacks"])]
        lines.append(f"| {row['graph']} | {row['search']} | " + " | ".join(cells) + " |")
    hierarchy_rows = [row for row in table if row["graph"] == "hierarchy"]
    if hierarchy_rows:
        lines += ["", "## The two-level hierarchy", "",
                  "Every member of the resolution profile: its community count, its range of "
                  "γ, γ̂, whether it is stable, and its NMI against the 16 subgroups (fine) "
                  "and the 4 groups (coarse).", ""]
        lines += ["Each rule's member against either level (mean over the seeds; the table "
                  "above scores against the subgroups):", "",
                  "| search | rule | communities | NMI fine | NMI coarse |",
                  "|---|---|---|---|---|"]
        for row in hierarchy_rows:
            for rule in RULES:
                runs = row["seeds"]
                lines.append(f"| {row['search']} | {rule} | "
                             + ", ".join(str(r[rule]["communities"]) for r in runs)
                             + f" | {mean(r[rule]['NMI'] for r in runs):.3f} | "
                             f"{mean(r[rule]['NMI_coarse'] for r in runs):.3f} |")
        lines.append("")
        for row in hierarchy_rows:
            for run in row["seeds"]:
                lines += [f"### {row['search']} search, seed {run['seed']}", "",
                          "| member | communities | γ from | γ to | γ̂ | stable | NMI fine | "
                          "NMI coarse |", "|---|---|---|---|---|---|---|---|"]
                for e in run["levels"]:
                    high = "∞" if e["gamma_high"] is None else f"{e['gamma_high']:.4g}"
                    hat = "–" if e["gamma_hat"] is None else f"{e['gamma_hat']:.4g}"
                    lines.append(f"| {e['member']} | {e['communities']} | {e['gamma_low']:.4g} "
                                 f"| {high} | {hat} | {'yes' if e['stable'] else 'no'} | "
                                 f"{e['NMI_fine']:.3f} | {e['NMI_coarse']:.3f} |")
                fine = level_found(run["levels"], "NMI_fine")
                coarse = level_found(run["levels"], "NMI_coarse")
                lines += ["", "Stable members matching a level (NMI ≥ 0.9): fine "
                          + (f"member {fine['member']} ({fine['communities']} communities)"
                             if fine else "none")
                          + "; coarse " + (f"member {coarse['member']} "
                                           f"({coarse['communities']} communities)"
                                           if coarse else "none") + ".", ""]
    path.write_text("\n".join(lines) + "\n")


def write_figure(path, table):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    searches = sorted({row["search"] for row in table})
    figure, axes = plt.subplots(1, len(searches), figsize=(6.5 * len(searches), 4.2),
                                squeeze=False)
    colours = {"best": "#555555", "highest-Q": "#1f77b4", "stable": "#2ca02c", "knee": "#ff7f0e"}
    for axis, search in zip(axes[0], searches):
        rows = [row for row in table if row["search"] == search]
        for k, rule in enumerate(RULES):
            xs = [g + (k - 1.5) * 0.2 for g in range(len(rows))]
            axis.bar(xs, [row["mean"][rule]["NMI"] for row in rows], width=0.2,
                     color=colours[rule], label=rule)
        axis.set_xticks(range(len(rows)), [row["graph"] for row in rows], rotation=20)
        axis.set_ylim(0, 1.05)
        axis.set_ylabel("NMI against the planted communities")
        axis.set_title(f"{search} search")
    axes[0][0].legend(loc="lower left", fontsize=8)
    seeds = sorted({run["seed"] for row in table for run in row["seeds"]})
    figure.suptitle("NMI of the member each rule chooses, against the best member; mean over "
                    f"run seeds {', '.join(map(str, seeds))} (graph seed 1000 + run seed)",
                    fontsize=10)
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--preset", choices=sorted(PRESETS), default="tiny")
    parser.add_argument("--out", default="/tmp/commpare-answer-rules")
    parser.add_argument("--seeds", type=int, nargs="+", help="run seeds (default: the preset's)")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_arguments(sys.argv[1:] if argv is None else argv)
    settings = dict(PRESETS[args.preset])
    if args.seeds:
        settings["seeds"] = args.seeds
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    table = []
    for name in settings["graphs"]:
        for search in settings["searches"]:
            runs = []
            for seed in settings["seeds"]:
                graph, truth, coarse = make_graph(name, 1000 + seed)
                runs.append(measure_run(graph, truth, coarse, search, seed, settings))
                print(f"{name} {search} seed {seed}: "
                      + ", ".join(f"{rule} {runs[-1][rule]['NMI']:.3f}" for rule in RULES),
                      file=sys.stderr)
            summary = {rule: {"NMI": mean(r[rule]["NMI"] for r in runs),
                              "ARI": mean(r[rule]["ARI"] for r in runs),
                              "fallbacks": sum(r[rule]["fallback"] for r in runs)}
                       for rule in RULES}
            table.append({"graph": name, "search": search, "mean": summary, "seeds": runs})
    command = "bench/answer_rules_quality.py " + " ".join(
        sys.argv[1:] if argv is None else argv)
    (out / "answer_rules.json").write_text(json.dumps(
        {"settings": settings, "table": table}, indent=1) + "\n")
    write_markdown(out / "answer_rules.md", table, settings, command.strip())
    write_figure(out / "answer_rules.png", table)
    print(f"wrote {out / 'answer_rules.md'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
