#!/usr/bin/env bash
# Runs the whole test suite again and again while busy loops keep the processor busy beside it, to
# show that no test depends on an idle machine. Stops at the first round with a failing test and
# names the failing tests. Everything runs on the processors this script was started on, so
# `taskset -c 2-5 bench/load_soak.sh build` loads four of them hard.
#
#   bench/load_soak.sh [build-dir] [rounds] [ctest-jobs] [busy-loops]
#
# build-dir defaults to ./build, rounds to 5, ctest-jobs to 8, busy-loops to 4. Each round's
# ctest output goes to a folder that the script names, kept when a round failed; exits with 1 then.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
jobs=${3:-8}
busy_loops=${4:-4}
[[ -f $build_dir/CTestTestfile.cmake ]] || { echo "missing $build_dir/CTestTestfile.cmake: build the project first" >&2; exit 1; }

logs=$(mktemp -d "${TMPDIR:-/tmp}/load_soak.XXXXXX")
loop_pids=()
ctest_pid=
# Whatever ends the script ends the busy loops, and a round under way with all its tests.
stop_all() {
    if [[ -n $ctest_pid ]]; then
        kill -TERM -- "-$ctest_pid" 2>/dev/null || true
    fi
    if ((${#loop_pids[@]})); then
        kill "${loop_pids[@]}" 2>/dev/null || true
        wait "${loop_pids[@]}" 2>/dev/null || true
    fi
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for ((i = 0; i < busy_loops; i++)); do
    (while :; do :; done) &
    loop_pids+=($!)
done

cores=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
echo "load soak: $rounds rounds of ctest -j$jobs beside $busy_loops busy loops on cores $cores; logs in $logs"

for ((round = 1; round <= rounds; round++)); do
    log="$logs/round_$round.log"
    start=$SECONDS
    status=0
    # In a process group of its own, waited for in the background: a signal to the script then
    # takes effect at once instead of after the round.
    setsid ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure >"$log" 2>&1 &
    ctest_pid=$!
    wait "$ctest_pid" || status=$?
    ctest_pid=
    took=$((SECONDS - start))
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (ctest exit status $status)")
    echo "round $round/$rounds: $summary, $took s"
    if ((status != 0)); then
        echo "failing tests:"
        sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || echo "    (none named; see $log)"
        exit 1
    fi
done
echo "$rounds rounds passed"
rm -r "$logs"
