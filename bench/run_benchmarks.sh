#!/usr/bin/env bash
# Runs every benchmark: the objective and archive micro-benchmarks (Google
# Benchmark), id 8 against igraph's modularity, reading a large network file
# (bench/bench_read.sh), a whole 100-generation run on a 100,000-node LFR
# graph (wall time, peak memory, cost per candidate against igraph), a
# 1,000,000-node run, one label propagation run beside igraph's
# (bench/bench_label_propagation.py), the scale table (bench/bench_scale.py), the cost of
# weights (bench/bench_weights.py), the Python
# door against the command line (bench/bench_python.py: networkx at 100,000
# nodes; networkx, igraph and a numpy array at 1,000,000), and the default Python run's
# front beside igraph's Leiden on sparse graphs (bench/sparse_front.py), a whole default
# Python run against one leidenalg run (bench/bench_default_run.py), and every objective
# pair's front against a pool of peer partitions (bench/pairs_front.py).
# Usage: bench/run_benchmarks.sh [build-dir]
# COMMPARE_BENCH_GENERATIONS scales the 100,000-node run down (default 100);
# COMMPARE_BENCH_LARGE=0 leaves the 1,000,000-node graph out (the reading is
# then timed on the 100,000-node one); COMMPARE_BENCH_SPARSE=quick runs the
# sparse fronts on two small graphs and one seed instead of the full set. The graphs are
# generated once into <build-dir>/bench-graphs (under a minute for the LFR
# graph, several minutes for the 1,000,000-node planted one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")

"$root/scripts/ensure_packages.sh" python3-igraph

echo "== objectives (ns per evaluation) =="
"$build/bench/bench_objectives" --benchmark_counters_tabular=true
echo "== archive =="
"$build/bench/bench_archive"
echo "== id 8 against igraph =="
for partition in planted singletons groups; do
  /usr/bin/python3 "$root/bench/bench_vs_igraph.py" --partition "$partition" \
    --timer "$build/bench/objectives_timer"
done
export COMMPARE_BENCH_GRAPHS="$build/bench-graphs"
echo "== reading a network file (target at 1,000,000 nodes: <= 4 s, <= 300 MB) =="
if [ "${COMMPARE_BENCH_LARGE:-1}" != 0 ]; then
  "$root/bench/bench_read.sh" "$build" 1000000
else
  "$root/bench/bench_read.sh" "$build" 100000
fi
echo "== whole run at 100,000 nodes (target: <= 30 s wall, <= 300 MiB) =="
"$root/bench/bench_run.sh" "$build/src/commpare" "${COMMPARE_BENCH_GENERATIONS:-100}"
if [ "${COMMPARE_BENCH_LARGE:-1}" != 0 ]; then
  echo "== run at 1,000,000 nodes (population 20, 10 generations) =="
  "$root/bench/bench_run.sh" "$build/src/commpare" 10 1000000
fi
echo "== one label propagation run beside igraph's =="
if [ "${COMMPARE_BENCH_LARGE:-1}" != 0 ]; then
  sizes="100000 1000000"
else
  sizes="100000"
fi
# shellcheck disable=SC2086
/usr/bin/python3 "$root/bench/bench_label_propagation.py" \
  --timer "$build/bench/label_propagation_timer" --graphs "$build/bench-graphs" --sizes $sizes
echo "== scale table: guided and default search beside igraph (docs/scale.md, docs/scale.png) =="
if [ "${COMMPARE_BENCH_LARGE:-1}" != 0 ]; then
  sizes="100000 1000000"
else
  sizes="100000"
fi
# shellcheck disable=SC2086
/usr/bin/python3 "$root/bench/bench_scale.py" --commpare "$build/src/commpare" \
  --graphs "$build/bench-graphs" --sizes $sizes --out "$build/bench-scale"
echo "== weights: processor time per generation at 100,000 nodes (target: <= 1.3 x unweighted) =="
/usr/bin/python3 "$root/bench/bench_weights.py" --commpare "$build/src/commpare" \
  --graphs "$build/bench-graphs/weights"
echo "== commpare.run on a networkx graph against the command line, 100,000 nodes, 10 generations (target: <= 1.5 x time, <= 1.5 x memory beyond the graph) =="
PYTHONPATH="$root/python" COMMPARE_BUILD_DIR="$build" /usr/bin/python3 "$root/bench/bench_python.py" \
  --binary "$build/src/commpare"
if [ "${COMMPARE_BENCH_LARGE:-1}" != 0 ]; then
  echo "== commpare.run at 1,000,000 nodes from numpy, igraph and networkx (population 10, 2 generations) =="
  PYTHONPATH="$root/python" COMMPARE_BUILD_DIR="$build" /usr/bin/python3 \
    "$root/bench/bench_python.py" --nodes 1000000 --population 10 --generations 2 \
    --paths numpy,igraph,networkx --binary "$build/src/commpare"
fi
echo "== sparse fronts: the default Python run beside Leiden (targets: Q >= Leiden - 0.005, gaps <= 2, time <= 2 x ten Leiden runs at 20,000 nodes) =="
quick=()
if [ "${COMMPARE_BENCH_SPARSE:-full}" = quick ]; then
  quick=(--quick)
fi
COMMPARE_BUILD_DIR="$build" /usr/bin/python3 "$root/bench/sparse_front.py" "${quick[@]}" \
  --work "$build/bench-graphs/sparse" --out "$build/bench-sparse"
echo "== a whole default Python run against one leidenalg run, 20,000 nodes (targets: <= 1 x time, Q >= leidenalg's median) =="
"$root/scripts/ensure_packages.sh" python3-leidenalg
COMMPARE_BUILD_DIR="$build" /usr/bin/python3 "$root/bench/bench_default_run.py" \
  --work "$build/bench-graphs/default-run"
echo "== every objective pair's front against a peer pool (targets: HV ratio >= 0.99 in 75 of 78 pairs, none below 0.95, worst seed >= 0.95 in 90 % of cells) =="
"$root/scripts/ensure_packages.sh" python3-leidenalg python3-matplotlib
COMMPARE_BUILD_DIR="$build" /usr/bin/python3 "$root/bench/pairs_front.py" \
  --work "$build/bench-graphs/pairs" --out "$build/bench-pairs"
