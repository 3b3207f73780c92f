#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them, starting from their seed corpora in fuzz/corpus/.
#
#   fuzz/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS (default 60, or $FUZZ_SECONDS) is the time of the whole run: the
# targets run one after another, each on every core (libFuzzer -jobs, one job
# per core, $FUZZ_JOBS to change), for its share of the time; the run
# construction, the slowest per input, gets two shares, every other target
# one. With no TARGET every fuzz/fuzz_*.cpp target runs. Prints one line per
# target with the executions made (summed over its jobs) and whether anything
# was found, and exits non-zero when any target found a crash, a hang, a leak,
# an invariant failure or undefined behaviour. Findings are kept in
# $FUZZ_BUILD_DIR/findings/<target>/, inputs that reached new code in
# $FUZZ_BUILD_DIR/corpus/<target>/ (reused next time).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${FUZZ_SECONDS:-60}}"
[ $# -gt 0 ] && shift
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz.sh: seconds must be a whole number, got '$seconds'" >&2; exit 2 ;;
esac
build="${FUZZ_BUILD_DIR:-build-fuzz}"

scripts/ensure_packages.sh cmake ninja-build clang libclang-rt-14-dev

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCOMMPARE_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"
build_abs=$(cd "$build" && pwd)

jobs="${FUZZ_JOBS:-$(nproc)}"
shares_of() {
  case "$1" in
    fuzz_run_construction) echo 2 ;;
    *) echo 1 ;;
  esac
}
total_shares=0
for target in "${targets[@]}"; do
  total_shares=$((total_shares + $(shares_of "$target")))
done

# Inputs stay small: every branch of the readers is reached by a few lines
# (their one size limit, 64 MiB on a network line, is out of any fuzzer's
# reach), and the time of an input grows with its length. The run
# construction's input holds thirteen arguments, options and two files.
max_len_of() {
  case "$1" in
    fuzz_run_construction) echo 2048 ;;
    *) echo 1024 ;;
  esac
}

# Allocation and free stacks are not recorded: recording them took a third of
# the time of a reader's input. Detection is the same; a finding's report
# lacks those two stacks until its input is run again by hand (see fuzz/README.md).
export ASAN_OPTIONS="malloc_context_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# The ground-truth and run targets write files on every input: a memory-backed
# folder keeps that from dominating the time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_root=$(mktemp -d /dev/shm/commpare-fuzz.XXXXXX)
else
  scratch_root=$(mktemp -d "$build/tmp.XXXXXX")
fi
trap 'rm -rf "$scratch_root"' EXIT

found=0
summary=()
total_executions=0
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/$target"
  corpus="$build_abs/corpus/$target"
  findings="$build_abs/findings/$target"
  scratch="$scratch_root/$target"
  logs="$build_abs/logs/$target"
  share=$((seconds * $(shares_of "$target") / total_shares))
  [ "$share" -ge 1 ] || share=1
  rm -rf "$logs"
  mkdir -p "$corpus" "$findings" "$scratch" "$logs"
  before=$(find "$findings" -type f | wc -l)

  echo "== $target: ${share} s on $jobs jobs"
  status=0
  # -jobs writes each job's output to fuzz-<job>.log in the working folder.
  # A job takes up the inputs the other jobs found every 10 s, not every
  # second: listing the corpus folder each second took 4% of the time.
  (cd "$logs" && TMPDIR="$scratch" "$build_abs/$target" "$corpus" "$OLDPWD/$seeds" \
    -jobs="$jobs" -workers="$jobs" -reload=10 \
    -max_total_time="$share" -max_len="$(max_len_of "$target")" -timeout=10 \
    -rss_limit_mb=2048 -dict="$OLDPWD/fuzz/formats.dict" -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$logs/main.log" 2>&1) || status=$?

  executions=$(cat "$logs"/fuzz-*.log 2>/dev/null |
    sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ sum += $1 } END { print sum + 0 }')
  after=$(find "$findings" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ] ||
    grep -qE '^(==[0-9]+==ERROR|invariant failed|.*runtime error)' "$logs"/*.log; then
    found=1
    result="FOUND something (status $status); see $logs/ and $findings/"
    grep -hE '^(==[0-9]+==ERROR|invariant failed|SUMMARY|.*runtime error)' "$logs"/*.log |
      head -5 >&2 || true
  else
    result="nothing found"
  fi
  summary+=("$(printf '%-24s %12s executions  %s' "$target" "${executions:-?}" "$result")")
  total_executions=$((total_executions + ${executions:-0}))
done

echo
printf '%s\n' "${summary[@]}"
printf '%-24s %12s executions on %s jobs in %s s\n' "all targets" "$total_executions" "$jobs" "$seconds"
exit "$found"
