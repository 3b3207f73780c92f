#!/usr/bin/env bash
# Reading a large network file: the reader alone (bench/read_network_timer),
# then a run that does little else (population 2, 1 generation, ids 16 and
# 17, --quiet), each with its wall time, processor time and peak resident
# memory. The run's JSON elapsedMs leaves the reading out, so the difference
# shows what reading costs inside a run.
#
# Usage: bench/bench_read.sh [build-dir] [nodes]
#   nodes  default 1000000: the planted graph of bench_run.sh (mixing 0.3,
#          degree 20: 20 million adjacency entries); target: read in <= 4 s
#          with a peak of <= 300 MB for the population-2 run. Any other count
#          reads the LFR graph of that size from bench_run.sh.
# Graphs are generated once into $COMMPARE_BENCH_GRAPHS (default
# <build-dir>/bench-graphs) and reused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
nodes=${2:-1000000}
graphs=${COMMPARE_BENCH_GRAPHS:-$build/bench-graphs}
python=/usr/bin/python3
mkdir -p "$graphs"

if [ "$nodes" -ge 1000000 ]; then
  folder="$graphs/planted$nodes"
  if [ ! -f "$folder/network.txt" ]; then
    mkdir -p "$folder"
    echo "generating a planted graph of $nodes nodes in $folder ..." >&2
    "$python" "$root/bench/planted_network.py" "$folder/network.txt" "$folder/membership.txt" \
      --nodes "$nodes" --group 100 --degree 20 --mixing 0.3 --seed 7
  fi
else
  folder="$graphs/lfr$nodes"
  if [ ! -f "$folder/network.txt" ]; then
    echo "generating an LFR graph of $nodes nodes in $folder ..." >&2
    PYTHONPATH="$root/python" "$python" -m commpare benchmark lfr --n "$nodes" --tau1 3 --tau2 1.5 --mu 0.3 \
      --min-degree 10 --max-degree 100 --min-community 50 --max-community 1000 \
      --attempt-seconds 0 --seed 1 --out "$folder" >&2
  fi
fi
network="$folder/network.txt"
reference="$folder/reference.txt"
echo "header" > "$reference"
cat "$network" > /dev/null  # the figures are for a file in the page cache

measure=$(mktemp)
trap 'rm -f "$measure"' EXIT
report() {
  read -r wall peak user system < "$measure"
  "$python" -c 'import sys; w, k, u, s = map(float, sys.argv[2:6]); print(
    f"{sys.argv[1]}: {w:.2f} s wall, {u + s:.2f} s processor time, peak {k / 1024:.1f} MiB")' \
    "$1" "$wall" "$peak" "$user" "$system"
}

echo "file: $network ($(du -hL "$network" | cut -f1))"
/usr/bin/time -f "%e %M %U %S" -o "$measure" "$build/bench/read_network_timer" "$network" |
  head -1
report "reading alone"
COMMPARE_SEED=1 /usr/bin/time -f "%e %M %U %S" -o "$measure" "$build/src/commpare" --quiet 1 100 2 \
  1 0.8 0.2 "$network" "$reference" 1 2 1 16 17 > /dev/null 2>&1
report "run of population 2, 1 generation"
"$python" -c 'import json, sys; print("of which the search (elapsedMs):",
  json.load(open(sys.argv[1]))["elapsedMs"], "ms")' "${network}_16_17_result.json"
