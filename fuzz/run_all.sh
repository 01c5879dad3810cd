#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each from its seed corpus in fuzz/corpus/<target>/.
#   fuzz/run_all.sh BUILD_DIR [SECONDS_PER_TARGET]   (default 15 seconds)
# BUILD_DIR is configured with -DGOLDEN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ and built with
# --target golden_fuzzers. New inputs go to a scratch directory, so the seed corpus stays as it is.
# Exits 1 when a target finds a crash or a broken property; the input that did it is kept in
# BUILD_DIR/fuzz-findings/ and the target's log is printed.
set -euo pipefail

build_dir=${1:?usage: fuzz/run_all.sh BUILD_DIR [SECONDS_PER_TARGET]}
seconds=${2:-15}
corpus_root="$(cd "$(dirname "$0")" && pwd)/corpus"
findings="$build_dir/fuzz-findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

failed=0
for seeds in "$corpus_root"/*/; do
  target=$(basename "$seeds")
  fuzzer="$build_dir/fuzz/fuzz_$target"
  if [ ! -x "$fuzzer" ]; then
    echo "fuzz_$target: not built ($fuzzer)" >&2
    failed=1
    continue
  fi
  mkdir -p "$scratch/$target"
  started=$SECONDS
  if "$fuzzer" "$scratch/$target" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$findings/$target-" >"$scratch/$target.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
    echo "fuzz_$target: ok, ${runs:-?} runs in $((SECONDS - started)) s"
  else
    echo "fuzz_$target: FAILED; log follows, input kept in $findings/" >&2
    cat "$scratch/$target.log" >&2
    failed=1
  fi
done
exit "$failed"
