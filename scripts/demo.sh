#!/usr/bin/env bash
# Runs commpare on the karate club example and shows what it printed and wrote.
set -euo pipefail
binary=$(realpath "$1")
cd "$(dirname "$0")/../examples/karate"
rm -f karate.txt_16_17_result.txt karate.txt_16_17_result.json

# archive 100, population 100, 50 generations, crossover 0.8, mutation 0.2,
# measure 0 (NMI against community.txt), selection 2 (max distance),
# objectives 16 and 17 (the two halves of modularity).
echo "\$ COMMPARE_SEED=2026 commpare 1 100 100 50 0.8 0.2 karate.txt reference.txt 0 2 1 16 17"
start=$(date +%s%N)
COMMPARE_SEED=2026 "$binary" 1 100 100 50 0.8 0.2 karate.txt reference.txt 0 2 1 16 17 \
  > console.log
end=$(date +%s%N)
# The network listing runs to 158 lines; show its head and everything after it.
head -n 3 console.log
echo "... ($(grep -c ',' console.log) lines in all)"
sed -n '/^this is the end!/,$p' console.log | sed 's/^this is the end!//'
rm -f console.log
echo
echo "== karate.txt_16_17_result.txt =="
cat karate.txt_16_17_result.txt
echo; echo "(run took $(( (end - start) / 1000000 )) ms; every figure of it is also in examples/karate/karate.txt_16_17_result.json)"
