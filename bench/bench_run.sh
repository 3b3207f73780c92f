#!/usr/bin/env bash
# A whole run at scale: archive 100, population 100, crossover 0.8, mutation
# 0.2, objectives 16 and 17, selection 2, on a 100,000-node LFR graph (mu 0.3)
# from `python3 -m commpare benchmark`. Prints the wall time, the peak resident
# memory, and the wall time per evaluated candidate (population x
# (generations + 1)) against igraph's Graph.modularity on the same graph and
# its LFR membership.
#
# Usage: bench/bench_run.sh [path/to/commpare] [generations] [nodes]
#   generations  default 100 (the target: <= 30 s wall, <= 300 MiB)
#   nodes        default 100000; with 1000000 the run is population 20 and
#                10 generations on a planted graph (networkx's LFR generator
#                takes too long at that size), timed and measured the same way
# Graphs are generated once into $COMMPARE_BENCH_GRAPHS (default
# build/bench-graphs) and reused. COMMPARE_THREADS sets the thread count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/src/commpare}")
generations=${2:-100}
nodes=${3:-100000}
graphs=${COMMPARE_BENCH_GRAPHS:-$root/build/bench-graphs}
python=/usr/bin/python3
mkdir -p "$graphs"

if [ "$nodes" -ge 1000000 ]; then
  population=20
  folder="$graphs/planted$nodes"
  if [ ! -f "$folder/network.txt" ]; then
    mkdir -p "$folder"
    echo "generating a planted graph of $nodes nodes in $folder ..." >&2
    "$python" "$root/bench/planted_network.py" "$folder/network.txt" "$folder/membership.txt" \
      --nodes "$nodes" --group 100 --degree 20 --mixing 0.3 --seed 7
  fi
  membership="$folder/membership.txt"
else
  population=100
  folder="$graphs/lfr$nodes"
  if [ ! -f "$folder/network.txt" ]; then
    echo "generating an LFR graph of $nodes nodes in $folder ..." >&2
    PYTHONPATH="$root/python" "$python" -m commpare benchmark lfr --n "$nodes" --tau1 3 --tau2 1.5 --mu 0.3 \
      --min-degree 10 --max-degree 100 --min-community 50 --max-community 1000 \
      --attempt-seconds 0 --seed 1 --out "$folder" >&2
  fi
  membership="$folder/community.txt"
fi
network="$folder/network.txt"
reference="$folder/reference.txt"
echo "header" > "$reference"

measure=$(mktemp)
trap 'rm -f "$measure"' EXIT
COMMPARE_SEED=1 /usr/bin/time -f "%e %M %U %S" -o "$measure" "$binary" --quiet 1 100 "$population" \
  "$generations" 0.8 0.2 "$network" "$reference" 1 2 1 16 17 > /dev/null 2>&1
read -r wall_seconds peak_kib user_seconds system_seconds < "$measure"
threads=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["options"]["threads"])' \
  "${network}_16_17_result.json" 2>/dev/null || echo "?")

read -r igraph_ms igraph_cpu_ms < <("$python" - "$network" "$membership" <<'PY'
import sys, time
import igraph
edges = []
with open(sys.argv[1]) as f:
    for line in f:
        a, b = line.split("\t")[:2]
        a, b = int(a) - 1, int(b) - 1
        if a < b:
            edges.append((a, b))
membership = []
with open(sys.argv[2]) as f:
    for line in f:
        fields = line.split()
        membership.append(int(fields[-1]))
g = igraph.Graph(n=len(membership), edges=edges)
best_wall = best_cpu = float("inf")
for _ in range(20):
    wall, cpu = time.perf_counter(), time.process_time()
    g.modularity(membership)
    best_wall = min(best_wall, time.perf_counter() - wall)
    best_cpu = min(best_cpu, time.process_time() - cpu)
print(f"{best_wall * 1e3:.3f} {best_cpu * 1e3:.3f}")
PY
)

candidates=$(( population * (generations + 1) ))
"$python" - "$nodes" "$population" "$generations" "$threads" "$wall_seconds" "$peak_kib" \
  "$candidates" "$igraph_ms" "$igraph_cpu_ms" "$user_seconds" "$system_seconds" <<'PY'
import sys
nodes, population, generations, threads = sys.argv[1:5]
wall, peak_kib, candidates, igraph_ms, igraph_cpu_ms, user, system = map(float, sys.argv[5:12])
per_candidate_ms = wall * 1e3 / candidates
print(f"run: {nodes} nodes, population {population}, archive 100, {generations} generations, "
      f"ids 16 and 17, {threads} threads")
print(f"wall time: {wall:.2f} s (processor time {user + system:.2f} s); "
      f"peak resident memory: {peak_kib / 1024:.1f} MiB")
print(f"per evaluated candidate ({int(candidates)}): {per_candidate_ms:.3f} ms wall; "
      f"igraph modularity: {igraph_ms:.3f} ms wall ({igraph_cpu_ms:.3f} ms processor time); "
      f"processor time per candidate {(user + system) * 1e3 / candidates:.3f} ms; "
      f"ratio {per_candidate_ms / igraph_ms:.2f}")
PY
