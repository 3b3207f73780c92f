#!/usr/bin/env bash
# One run of the sweep in its own folder:
#
#   run_in_folder.sh LABEL FOLDER NETWORK COMMUNITIES REFERENCE SEED COMMPARE ARGUMENTS...
#
# commpare works in a fresh attempt folder inside FOLDER, holding a link to
# NETWORK as network.txt, a copy of COMMUNITIES ("-" for none) as
# community.txt and of REFERENCE as reference.txt; it runs with
# COMMPARE_SEED=SEED and its console output goes to stdout.txt and
# stderr.txt. Only when it succeeds are these files and the results files
# moved into FOLDER, the JSON results file last, so a run that fails or is
# killed (a cancelled or timed-out cluster job) never leaves a results file
# that a later invocation could take as done. A run succeeds only when its
# JSON parses and records the text file's size and SHA-256 as they are
# (check_pair.py). A failed run leaves its console
# output in FOLDER and names itself by LABEL in one line on standard error.
set -euo pipefail

scripts=$(cd "$(dirname "$0")" && pwd)
label=$1 folder=$2 network=$3 communities=$4 reference=$5 seed=$6
shift 6

cd "$folder"
# What an earlier, interrupted attempt left behind is never used.
rm -rf attempt.* network.txt_*_result.txt network.txt_*_result.json stdout.txt stderr.txt
attempt=$(mktemp -d attempt.XXXXXX)
cd "$attempt"
ln -s "$network" network.txt
if [ "$communities" != - ]; then cp "$communities" community.txt; fi
cp "$reference" reference.txt

set +e
COMMPARE_SEED=$seed "$@" > stdout.txt 2> stderr.txt
status=$?
set -e

json=$(compgen -G 'network.txt_*_result.json' || true)
text=$(compgen -G 'network.txt_*_result.txt' || true)
# The pair is taken only when the JSON parses and records the text's size and
# SHA-256 as they are: a cut-short or mismatched pair is a failed run.
mismatch=
if [ "$status" -eq 0 ] && [ -n "$json" ] && [ -n "$text" ]; then
  mismatch=$("$scripts/check_pair.py" "$text" "$json" 2>&1) || mismatch=${mismatch:-unreadable}
fi
if [ "$status" -ne 0 ] || [ -z "$json" ] || [ -z "$text" ] || [ -n "$mismatch" ]; then
  mv -f stdout.txt stderr.txt ..
  cd .. && rm -rf "$attempt"
  if [ "$status" -gt 128 ]; then
    why="commpare was ended by signal $((status - 128))"
  elif [ "$status" -ne 0 ]; then
    why="commpare exited with status $status"
  elif [ -n "$mismatch" ]; then
    why="commpare's results files are not one whole pair ($mismatch)"
  else
    why="commpare wrote no results file"
  fi
  last=$(tail -n 1 stderr.txt)
  echo "sweep run failed: $label: $why${last:+: $last} (console output in $folder)" >&2
  exit 1
fi

mv -f network.txt reference.txt stdout.txt stderr.txt ..
if [ -e community.txt ]; then mv -f community.txt ..; else rm -f ../community.txt; fi
mv -f "$text" ..
mv -f "$json" ..
cd .. && rmdir "$attempt"
