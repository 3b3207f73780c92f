#!/usr/bin/env bash
# Runs every benchmark: the objective and archive micro-benchmarks (Google
# Benchmark), id 8 against igraph's modularity, and a whole run's cost per
# candidate against igraph. Usage: scripts/run_benchmarks.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")

"$root/scripts/ensure_packages.sh" python3-igraph

echo "== objectives (ns per evaluation) =="
"$build/bench/bench_objectives" --benchmark_counters_tabular=true
echo "== archive =="
"$build/bench/bench_archive"
echo "== id 8 against igraph =="
for partition in planted singletons; do
  /usr/bin/python3 "$root/scripts/bench_vs_igraph.py" --partition "$partition" \
    --timer "$build/bench/objectives_timer"
done
echo "== whole run, per candidate, against igraph =="
"$root/scripts/bench_run.sh" "$build/src/commpare"
