#!/usr/bin/env bash
# Runs commpare on the karate club example, shows what it printed and wrote, and closes with
# a summary: the selected member's figures and the page to look at the run in a browser.
# PYTHON names the Python (default /usr/bin/python3).
#   scripts/demo.sh BINARY [FOLDER]
# FOLDER (default examples/karate) holds karate.txt, reference.txt and community.txt; the
# results files and the page are written there.
set -euo pipefail
binary=$(realpath "$1")
caller=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(realpath "${2:-$root/examples/karate}")
python=${PYTHON:-/usr/bin/python3}  # the Python that writes the page
cd "$folder"
rm -f karate.txt_16_17_result.txt karate.txt_16_17_result.json karate.txt_16_17_result.html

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
echo; echo "(run took $(( (end - start) / 1000000 )) ms; every figure of it is also in $(realpath \
  --relative-to="$caller" "$folder/karate.txt_16_17_result.json"))"

# The summary. The page needs Python 3 alone: igraph or networkx, when installed, lay the
# network out; else the page does, in the browser. The compiled module is not needed.
# Paths as the caller names them, from where it called.
json=$(realpath --relative-to="$caller" "$folder/karate.txt_16_17_result.json")
page=$(realpath --relative-to="$caller" "$folder/karate.txt_16_17_result.html")
package=$(realpath --relative-to="$caller" "$root/python")
echo
echo "== summary =="
"$python" - "$folder/karate.txt_16_17_result.json" <<'EOF'
import json, sys
reported = json.load(open(sys.argv[1], encoding="utf-8"))["reported"]
print(f"The selected member, the farthest from the reference points, is member "
      f"{reported['index']}: Q {reported['Q']:f}, NMI {reported['NMI']:f} against "
      f"community.txt, {reported['CommNum']} communities.")
EOF
if wrote=$(PYTHONPATH="$root/python" "$python" -m commpare explore karate.txt_16_17_result.json \
  2>&1); then
  echo "To look at the run (its front, each member's communities drawn on the network),"
  echo "open its page in a browser:  xdg-open $page"
else
  echo "The run's page was not written: $(printf '%s\n' "$wrote" | tail -n 1)"
  echo "Once that is mended,"
  echo "  PYTHONPATH=$package $python -m commpare explore $json"
  echo "writes $page to open in a browser."
fi
