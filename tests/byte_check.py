#!/usr/bin/python3
"""Byte check: the results of a fixed set of runs from a base commit and from the work tree.

Builds `commpare` at the base commit (a detached git worktree in a temporary
folder, with a build folder of its own) and in the work tree, runs both on the
same fixed set, and compares, run by run, the exit status, standard error, the
results text and the JSON. The clock fields are set aside: the "the used time"
line of the text, and the JSON's `elapsedMs` and the length and SHA-256 it
records of the text (which holds that line).

The set: Zachary's karate club (examples/karate), and three networks drawn
here from a fixed seed with Python's own generator: an LFR-like graph
(power-law degrees and community sizes, mixing 0.3), a weighted network
(whole-number weights, heavier inside communities) and a multigraph (repeated
entries and self-loops). Each is run with the design and the guided search,
three objective pairs, COMMPARE_SEED 1, 2 and 3 (selection types 0, 1, 2 in
turn), and 1, 2 and 7 threads.

Usage: tests/byte_check.py [BASE] [--work-build DIR] [--keep DIR]
  BASE          the commit to compare against (default HEAD)
  --work-build  the work tree's build folder (default build; configured as
                RelWithDebInfo with ccache when it does not exist)
  --keep        writes the runs' outputs under DIR instead of a temporary folder
Exit status 0 when every run gives the same bytes, 1 when any differs.
"""

import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAIRS = [(16, 17), (1, 8), (9, 11)]
SEARCHES = ["design", "guided"]
SEEDS = [1, 2, 3]
THREADS = [1, 2, 7]
# archiveSize populationSize generationCount crossoverRate mutationRate
SIZES = ["20", "16", "12", "0.8", "0.2"]


def configure_and_build(source, build, env):
    if not (build / "CMakeCache.txt").exists():
        subprocess.run(["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCOMMPARE_WERROR=ON",
                        "-DCOMMPARE_BUILD_TESTS=OFF",
                        "-DCOMMPARE_BUILD_BENCH=OFF", "-DCOMMPARE_BUILD_PYTHON=OFF"],
                       check=True, env=env, stdout=subprocess.DEVNULL)
    cache = (build / "CMakeCache.txt").read_text()
    if "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo" not in cache:
        sys.exit(f"byte_check: {build} is not a RelWithDebInfo build")
    subprocess.run(["cmake", "--build", str(build), "--target", "commpare"], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    return build / "src" / "commpare"


# --- the networks, drawn from Python's generator with fixed seeds ---

def draw_below(rng, bound):
    return min(int(rng.random() * bound), bound - 1)


def shuffled(rng, items):
    items = list(items)
    for i in range(len(items) - 1, 0, -1):
        j = draw_below(rng, i + 1)
        items[i], items[j] = items[j], items[i]
    return items


def power_law(rng, low, high, tau):
    a, b = low ** (1 - tau), high ** (1 - tau)
    return int((a + rng.random() * (b - a)) ** (1 / (1 - tau)))


def planted_graph(seed, n, mu, low_degree, high_degree, smallest, largest):
    """An LFR-like simple graph: (set of links (u, v) with u < v, community per node)."""
    import random

    rng = random.Random(seed)
    sizes = []
    while sum(sizes) < n:
        sizes.append(power_law(rng, smallest, largest + 1, 1.5))
    sizes[-1] -= sum(sizes) - n
    if sizes[-1] < smallest:
        last = sizes.pop()
        sizes[-1] += last
    community = [c for c, size in enumerate(sizes) for _ in range(size)]
    community = shuffled(rng, community)
    degrees = [power_law(rng, low_degree, high_degree + 1, 2.5) for _ in range(n)]
    links = set()

    def pair(stubs, inside):
        stubs = shuffled(rng, stubs)
        for u, v in zip(stubs[0::2], stubs[1::2]):
            if u != v and (community[u] == community[v]) == inside:
                links.add((min(u, v), max(u, v)))

    members = {}
    outside_stubs = []
    for v, k in enumerate(degrees):
        inside = int((1 - mu) * k + rng.random())
        members.setdefault(community[v], []).extend([v] * inside)
        outside_stubs.extend([v] * (k - inside))
    for stubs in members.values():
        pair(stubs, True)
    pair(outside_stubs, False)
    linked = {v for link in links for v in link}
    for v in range(n):
        if v not in linked:
            mates = [u for u in range(n) if community[u] == community[v] and u != v]
            u = mates[draw_below(rng, len(mates))]
            links.add((min(u, v), max(u, v)))
    return links, community


def write_network(path, entries):
    """entries: (u, v, weight or None), 0-based, written both ways, grouped by node."""
    both = []
    for u, v, w in entries:
        both.append((u, v, w))
        if u != v:
            both.append((v, u, w))
    both.sort(key=lambda e: (e[0], e[1]))
    with open(path, "w") as out:
        for u, v, w in both:
            out.write(f"{u + 1}\t{v + 1}" + ("" if w is None else f"\t{w}") + "\n")


def write_truth(path, community):
    numbers = {}
    with open(path, "w") as out:
        for v, c in enumerate(community):
            out.write(f"{v + 1}\t{numbers.setdefault(c, len(numbers) + 1)}\n")


def make_networks(folder):
    """Writes the four networks' folders; returns {name: extra options}."""
    import random

    karate = folder / "karate"
    karate.mkdir()
    shutil.copy(ROOT / "examples" / "karate" / "karate.txt", karate / "network.txt")
    shutil.copy(ROOT / "examples" / "karate" / "community.txt", karate / "community.txt")

    lfr = folder / "lfr"
    lfr.mkdir()
    links, community = planted_graph(11, 300, 0.3, 4, 30, 10, 60)
    write_network(lfr / "network.txt", [(u, v, None) for u, v in sorted(links)])
    write_truth(lfr / "community.txt", community)

    weighted = folder / "weighted"
    weighted.mkdir()
    links, community = planted_graph(12, 120, 0.4, 3, 20, 8, 40)
    rng = random.Random(13)
    entries = []
    for u, v in sorted(links):
        heavy = community[u] == community[v]
        entries.append((u, v, 1 + draw_below(rng, 4 if heavy else 2)))
    write_network(weighted / "network.txt", entries)
    write_truth(weighted / "community.txt", community)

    multi = folder / "multigraph"
    multi.mkdir()
    links, community = planted_graph(14, 100, 0.3, 3, 16, 8, 30)
    rng = random.Random(15)
    entries = []
    for u, v in sorted(links):
        for _ in range(1 + (draw_below(rng, 4) == 0)):
            entries.append((u, v, None))
    for v in range(0, 100, 9):
        entries.append((v, v, None))
    write_network(multi / "network.txt", entries)
    write_truth(multi / "community.txt", community)
    return {"karate": [], "lfr": [], "weighted": ["--weights"], "multigraph": []}


# --- the runs ---

def cases(networks):
    for name, options in networks.items():
        for search in SEARCHES:
            for first, second in PAIRS:
                for seed in SEEDS:
                    for threads in THREADS:
                        yield name, options, search, first, second, seed, threads


def run_case(binary, networks_folder, out_folder, case):
    name, options, search, first, second, seed, threads = case
    folder = out_folder / f"{name}-{search}-{first}-{second}-s{seed}-t{threads}"
    folder.mkdir(parents=True)
    for file in ("network.txt", "community.txt"):
        shutil.copy(networks_folder / name / file, folder / file)
    (folder / "reference.txt").write_text("header\n")
    env = dict(os.environ, COMMPARE_SEED=str(seed))
    env.pop("COMMPARE_THREADS", None)
    command = [str(binary), "--quiet", "--threads", str(threads), "--search", search,
               "--truth", "community.txt", *options, "1", *SIZES, "network.txt",
               "reference.txt", "0", str(seed - 1), "1", str(first), str(second)]
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True)
    result = {"status": done.returncode, "stderr": done.stderr}
    stem = folder / f"network.txt_{first}_{second}_result"
    for suffix, reader in ((".txt", masked_text), (".json", masked_json)):
        path = pathlib.Path(str(stem) + suffix)
        result[suffix] = reader(path) if path.exists() else None
    return folder.name, result


def masked_text(path):
    return re.sub(r"^the used time: .*$", "the used time: (clock)", path.read_text(),
                  flags=re.MULTILINE)


def masked_json(path):
    text = path.read_text()
    text = re.sub(r'"elapsedMs": *-?[0-9]+', '"elapsedMs": "(clock)"', text)
    # The record of the results text: its length and hash follow the used time.
    text = re.sub(r'"bytes": *[0-9]+', '"bytes": "(clock)"', text)
    text = re.sub(r'"sha256": *"[0-9a-f]*"', '"sha256": "(clock)"', text)
    json.loads(text)
    return text


def run_all(binary, networks_folder, out_folder, networks):
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        return dict(pool.map(lambda c: run_case(binary, networks_folder, out_folder, c),
                             cases(networks)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("base", nargs="?", default="HEAD")
    parser.add_argument("--work-build", default="build")
    parser.add_argument("--keep")
    arguments = parser.parse_args()
    base = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--verify",
                           arguments.base + "^{commit}"], check=True, capture_output=True,
                          text=True).stdout.strip()
    work_build = pathlib.Path(arguments.work_build)
    if not work_build.is_absolute():
        work_build = ROOT / work_build

    with tempfile.TemporaryDirectory(prefix="byte-check-") as temporary:
        scratch = pathlib.Path(arguments.keep or temporary).resolve()
        scratch.mkdir(parents=True, exist_ok=True)
        base_tree = pathlib.Path(temporary) / "base-tree"
        subprocess.run(["git", "-C", str(ROOT), "worktree", "add", "--detach", "--quiet",
                        str(base_tree), base], check=True)
        try:
            # Paths relative to each tree, so that ccache shares the objects of
            # unchanged sources between the trees.
            env = dict(os.environ, CCACHE_NOHASHDIR="1")
            print(f"byte_check: building {base[:10]} and the work tree", flush=True)
            base_binary = configure_and_build(
                base_tree, base_tree / "build",
                dict(env, CCACHE_BASEDIR=str(base_tree)))
            work_binary = configure_and_build(ROOT, work_build, dict(env, CCACHE_BASEDIR=str(ROOT)))
            networks_folder = scratch / "networks"
            shutil.rmtree(networks_folder, ignore_errors=True)
            networks_folder.mkdir()
            networks = make_networks(networks_folder)
            outputs = {}
            for side, binary in (("base", base_binary), ("work", work_binary)):
                runs = scratch / f"runs-{side}"
                shutil.rmtree(runs, ignore_errors=True)
                outputs[side] = run_all(binary, networks_folder, runs, networks)
        finally:
            subprocess.run(["git", "-C", str(ROOT), "worktree", "remove", "--force",
                            str(base_tree)], check=False)

        differing = []
        failed = 0
        for name, expected in outputs["base"].items():
            got = outputs["work"][name]
            failed += expected["status"] != 0
            for part in ("status", "stderr", ".txt", ".json"):
                if expected[part] != got[part]:
                    differing.append(f"{name}: {part}")
        total = len(outputs["base"])
        print(f"byte_check: {total} runs against {base[:10]}, {failed} of them refused at the base; "
              f"{len({d.split(':')[0] for d in differing})} differ")
        for line in differing:
            print("  " + line)
        if arguments.keep:
            print(f"byte_check: outputs kept in {scratch}")
        return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
