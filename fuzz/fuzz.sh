#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a while, starting from its seed corpus in fuzz/corpus/.
#
#   fuzz/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60 (or $FUZZ_SECONDS); with no TARGET every
# fuzz/fuzz_*.cpp target runs in turn. Prints one line per target with the
# executions made and whether anything was found, and exits non-zero when any
# target found a crash, a hang, a leak, an invariant failure or undefined
# behaviour. Findings are kept in $FUZZ_BUILD_DIR/findings/<target>/, inputs
# that reached new code in $FUZZ_BUILD_DIR/corpus/<target>/ (reused next time).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${FUZZ_SECONDS:-60}}"
[ $# -gt 0 ] && shift
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz.sh: seconds per target must be a whole number, got '$seconds'" >&2; exit 2 ;;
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

# Larger inputs only slow the run construction down: its network stays small.
max_len_of() {
  case "$1" in
    fuzz_run_construction) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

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
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/$target"
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  scratch="$scratch_root/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$scratch" "$(dirname "$log")"
  before=$(find "$findings" -type f | wc -l)

  echo "== $target: ${seconds} s"
  status=0
  TMPDIR="$scratch" "$build/$target" "$corpus" "$seeds" \
    -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout=10 \
    -rss_limit_mb=2048 -dict=fuzz/formats.dict -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?

  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  after=$(find "$findings" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
    found=1
    result="FOUND something (status $status); see $log and $findings/"
    grep -E '^(==[0-9]+==ERROR|invariant failed|SUMMARY|.*runtime error)' "$log" | head -5 >&2 || true
  else
    result="nothing found"
  fi
  summary+=("$(printf '%-24s %12s executions  %s' "$target" "${executions:-?}" "$result")")
done

echo
printf '%s\n' "${summary[@]}"
exit "$found"
