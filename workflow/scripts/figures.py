#!/usr/bin/env -S /usr/bin/python3
"""The sweep's figures, from runs.csv.

  pearson_heatmap.png   13 x 13 matrix of the mean Pearson correlation of
                        every pair of objectives, over all networks and runs
                        (symmetric; cells of pairs not run are hatched). Strongly
                        negative cells are objectives in conflict, positive
                        ones objectives that agree.
  nmi_<network>.png     the reported solution's NMI of every run, one box per
                        pair, for each network (a note instead when the
                        network's measure type gives no NMI).
"""

import argparse
import csv
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweep  # noqa: E402


def read_runs(path):
    with open(path, newline="", encoding="utf-8") as stream:
        return list(csv.DictReader(stream))


def save(figure, path):
    """Writes the figure to a temporary file beside path, then renames it into place."""
    temporary = path + ".partial"
    figure.savefig(temporary, dpi=100, format="png")
    os.replace(temporary, path)


def value(text):
    return float(text) if text != "" else None


def mean_pearson_matrix(rows, ids):
    """Mean Pearson correlation by unordered pair of ids; None where no run has one."""
    sums = {}
    for row in rows:
        pearson = value(row["pearson"])
        if pearson is None:
            continue
        key = frozenset((int(row["first"]), int(row["second"])))
        total, count = sums.get(key, (0.0, 0))
        sums[key] = (total + pearson, count + 1)
    return [[(sums[frozenset((a, b))][0] / sums[frozenset((a, b))][1])
             if frozenset((a, b)) in sums and a != b else None
             for b in ids] for a in ids]


def heatmap(rows, path, objectives):
    import matplotlib.pyplot as plt
    import numpy as np
    from matplotlib.patches import Rectangle

    matrix = mean_pearson_matrix(rows, [row.id for row in objectives])
    data = np.ma.masked_invalid(
        np.array([[math.nan if v is None else v for v in line] for line in matrix]))
    labels = [f"{row.id} {row.name}" for row in objectives]
    colours = plt.get_cmap("RdBu_r").copy()
    colours.set_bad("white")
    figure, axes = plt.subplots(figsize=(10, 8.5))
    image = axes.imshow(data, cmap=colours, vmin=-1.0, vmax=1.0)
    for i, line in enumerate(matrix):
        for j, v in enumerate(line):
            if v is not None:
                axes.text(j, i, f"{v:.2f}", ha="center", va="center", fontsize=7,
                          color="white" if abs(v) > 0.6 else "black")
            elif i != j:  # a pair that was not run: hatched, unlike a correlation near 0
                axes.add_patch(Rectangle((j - 0.5, i - 0.5), 1, 1, fill=False, hatch="///",
                                         edgecolor="#cccccc", linewidth=0))
    axes.set_xticks(range(len(labels)), labels, rotation=60, ha="right", fontsize=8)
    axes.set_yticks(range(len(labels)), labels, fontsize=8)
    axes.set_title("Mean Pearson correlation of the two objectives over the generations")
    figure.colorbar(image, ax=axes, shrink=0.8, label="Pearson correlation")
    figure.tight_layout()
    save(figure, path)
    plt.close(figure)


def nmi_boxes(rows, network, path):
    import matplotlib.pyplot as plt

    pairs = []
    series = {}
    for row in rows:
        if row["network"] != network:
            continue
        if row["pair"] not in series:
            pairs.append(row["pair"])
            series[row["pair"]] = []
        nmi = value(row["nmi"])
        if nmi is not None:
            series[row["pair"]].append(nmi)
    figure, axes = plt.subplots(figsize=(max(6.0, 1.0 + 0.3 * len(pairs)), 4.5))
    if any(series[pair] for pair in pairs):
        axes.boxplot([series[pair] for pair in pairs], labels=[p.replace("_", "-") for p in pairs])
        axes.set_ylim(-0.02, 1.02)
        axes.set_ylabel("NMI of the reported solution")
        axes.tick_params(axis="x", labelrotation=90, labelsize=8)
    else:
        axes.text(0.5, 0.5, f"no NMI for {network}\n(its measure type computes none)",
                  ha="center", va="center", transform=axes.transAxes)
        axes.set_axis_off()
    axes.set_xlabel("objective pair (first-second)")
    axes.set_title(f"{network}: NMI per objective pair")
    figure.tight_layout()
    save(figure, path)
    plt.close(figure)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Figures of the sweep from runs.csv.")
    parser.add_argument("--runs-csv", required=True)
    parser.add_argument("--out", required=True, metavar="DIR")
    parser.add_argument("--networks", nargs="+", required=True)
    parser.add_argument("--commpare", required=True,
                        help="the executable whose objective table labels the heatmap")
    args = parser.parse_args(sys.argv[1:] if argv is None else argv)

    import matplotlib

    matplotlib.use("Agg")
    rows = read_runs(args.runs_csv)
    os.makedirs(args.out, exist_ok=True)
    heatmap(rows, os.path.join(args.out, "pearson_heatmap.png"), sweep.objectives(args.commpare))
    for network in args.networks:
        nmi_boxes(rows, network, os.path.join(args.out, f"nmi_{network}.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
