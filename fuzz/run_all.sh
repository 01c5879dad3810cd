#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each from its seed corpus in fuzz/corpus/<target>/.
#   fuzz/run_all.sh BUILD_DIR [SECONDS_PER_TARGET [TARGETS_AT_ONCE]]
# (default 15 seconds, and as many targets at once as this process may use cores: each target is
# one process on one core, so the time per target is the same at any count.)
# BUILD_DIR is configured with -DGOLDEN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ and built with
# --target golden_fuzzers. New inputs go to a scratch directory, so the seed corpus stays as it is.
# Exits 1 when a target finds a crash or a broken property; the input that did it is kept in
# BUILD_DIR/fuzz-findings/ and the target's log is printed.
set -euo pipefail

build_dir=${1:?usage: fuzz/run_all.sh BUILD_DIR [SECONDS_PER_TARGET [TARGETS_AT_ONCE]]}
seconds=${2:-15}
at_once=${3:-$(nproc)}
corpus_root="$(cd "$(dirname "$0")" && pwd)/corpus"
findings="$build_dir/fuzz-findings"
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait || true; rm -rf "$scratch"' EXIT
mkdir -p "$findings"

# fuzz_one TARGET SEEDS: runs one target and says how it went; fails when the target found something.
fuzz_one() {
  local target=$1 seeds=$2
  local fuzzer="$build_dir/fuzz/fuzz_$target"
  if [ ! -x "$fuzzer" ]; then
    echo "fuzz_$target: not built ($fuzzer)" >&2
    return 1
  fi
  mkdir -p "$scratch/$target"
  local started=$SECONDS
  if "$fuzzer" "$scratch/$target" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$findings/$target-" >"$scratch/$target.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
    echo "fuzz_$target: ok, ${runs:-?} runs in $((SECONDS - started)) s"
  else
    { echo "fuzz_$target: FAILED; log follows, input kept in $findings/"; cat "$scratch/$target.log"; } >&2
    return 1
  fi
}

failed=0
running=0
for seeds in "$corpus_root"/*/; do
  if ((running >= at_once)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$(basename "$seeds")" "$seeds" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
