#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang into build-fuzz/ and runs one of
# them, or all of them one after the other, each for a number of seconds.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS] [LIBFUZZER OPTION...]
#
# TARGET defaults to all, SECONDS to 60. The committed seeds in
# fuzz/corpus/TARGET/ are only read; inputs that reach new code are kept in
# build-fuzz/corpus/TARGET/ for the next run. An input that crashes a target
# (a sanitizer report, a failed check, a hang of 10 s) is saved under
# build-fuzz/crashes/TARGET/ and the script fails; run the target on that
# file to see it again: build-fuzz/fuzz/TARGET_fuzz FILE.
# Each target's whole output is in build-fuzz/logs/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-all}"
seconds="${2:-60}"
shift $(($# < 2 ? $# : 2))

scripts/deps.sh --test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_FUZZ=ON \
  -DOV_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets

# Each line: a target and the longest input worth trying (-max_len).
declare -A maxLen
known=()
while read -r name length; do
  known+=("$name")
  maxLen[$name]=$length
done < build-fuzz/fuzz/targets.txt
if [ "$target" = all ]; then
  targets=("${known[@]}")
else
  if ! printf '%s\n' "${known[@]}" | grep -qx -- "$target"; then
    echo "fuzz.sh: no fuzz target '$target'; the targets are: ${known[*]}" >&2
    exit 2
  fi
  targets=("$target")
fi

failed=()
for t in "${targets[@]}"; do
  # Absolute paths: the targets work inside sandbox folders of their own.
  corpus="$PWD/build-fuzz/corpus/$t"
  crashes="$PWD/build-fuzz/crashes/$t"
  log="$PWD/build-fuzz/logs/$t.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  # The targets' sandbox folders, in memory where there is a memory file
  # system: the command processor's sandbox is laid out anew for every input.
  base=/dev/shm
  if [ ! -d "$base" ] || [ ! -w "$base" ]; then base="${TMPDIR:-/tmp}"; fi
  sandbox=$(mktemp -d "$base/ov-fuzz-$t-XXXXXX")
  options=(-max_total_time="$seconds" -timeout=10 -close_fd_mask=3 -print_final_stats=1
           -max_len="${maxLen[$t]}" -artifact_prefix="$crashes/")
  if [ -f "fuzz/$t.dict" ]; then options+=(-dict="$PWD/fuzz/$t.dict"); fi
  echo "== fuzz $t for ${seconds} s"
  status=0
  TMPDIR="$sandbox" ASAN_OPTIONS=abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/${t}_fuzz" "${options[@]}" "$@" "$corpus" "$PWD/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  rm -rf "$sandbox"
  # libFuzzer's last status line: executions, coverage (cov: edges, ft:
  # features), corpus.
  summary=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  runs=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}' || true)
  echo "$t: ${runs:-?} executions; last status: ${summary:-none}"
  if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: $t failed (exit $status); the end of $log:" >&2
    tail -n 60 "$log" >&2
    failed+=("$t")
  fi
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]} (inputs in build-fuzz/crashes/)" >&2
  exit 1
fi
