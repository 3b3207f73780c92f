#!/usr/bin/env bash
# Cost of one candidate in a whole run at 100,000 nodes against igraph's
# modularity on the same graph. Times a run of 1 generation and one of 11
# (population 20, objectives 16 and 17), divides the difference by the
# candidates made in those 10 generations, and compares.
# Usage: scripts/bench_run.sh [path/to/commpare] [nodes]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/src/commpare}")
nodes=${2:-100000}
population=20
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$root/scripts/planted_network.py" "$work/net.txt" "$work/membership.txt" \
  --nodes "$nodes" --seed 7
echo "header" > "$work/reference.txt"

seconds_of_run() {
  local generations=$1 start end
  start=$(date +%s%N)
  COMMPARE_SEED=1 "$binary" 1 100 "$population" "$generations" 0.8 0.2 \
    "$work/net.txt" "$work/reference.txt" 1 0 1 16 17 > /dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( end - start ))"
}

short=$(seconds_of_run 1)
long=$(seconds_of_run 11)
per_candidate_ns=$(( (long - short) / (10 * population) ))

igraph_ns=$(/usr/bin/python3 - "$work/net.txt" "$work/membership.txt" <<'PY'
import sys, time
import igraph
edges = []
with open(sys.argv[1]) as f:
    for line in f:
        a, b = line.split("\t")[:2]
        a, b = int(a) - 1, int(b) - 1
        if a < b:
            edges.append((a, b))
membership = [int(x) for x in open(sys.argv[2])]
g = igraph.Graph(n=len(membership), edges=edges)
best = float("inf")
for _ in range(20):
    t = time.perf_counter_ns()
    g.modularity(membership)
    best = min(best, time.perf_counter_ns() - t)
print(int(best))
PY
)

echo "run of 1 generation: $(( short / 1000000 )) ms; of 11: $(( long / 1000000 )) ms"
echo "per candidate: $(( per_candidate_ns / 1000 )) us; igraph modularity: $(( igraph_ns / 1000 )) us"
/usr/bin/python3 -c "print(f'ratio per-candidate/igraph: {$per_candidate_ns / $igraph_ns:.2f}')"
