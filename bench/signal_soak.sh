#!/usr/bin/env bash
# Soak test of the ends of a run: golden_vell runs every case again and again against the stand-in
# tool, on nine workers, and each run is sent one of the signals the suite handles at a random moment.
# After each run it checks that the run ended by that signal (or had finished before it came) and
# left nothing: no entry in the run's TMPDIR and no process with that TMPDIR in its environment.
# Rare races show only over many runs, hence a script and not a ctest test.
#
#   bench/signal_soak.sh [build-dir] [runs]
#
# build-dir defaults to ./build, runs to 1000. Exits with 1 if any run left something behind.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
runs=${2:-1000}
suite="$build_dir/golden_vell"
[[ -x $suite ]] || { echo "missing $suite: build the project first" >&2; exit 1; }

# SIGQUIT, SIGXCPU and SIGXFSZ dump core by default.
ulimit -c 0
signals=(INT TERM HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU XFSZ)
# How long a run is given before its signal, in milliseconds: about as long as the whole run takes.
longest_wait_ms=300
failures=0

for ((run = 1; run <= runs; run++)); do
    tmp=$(mktemp -d)
    signal=${signals[RANDOM % ${#signals[@]}]}
    # A background job of a script starts with SIGINT and SIGQUIT ignored; the suite would keep them so.
    TMPDIR=$tmp env --default-signal=INT,QUIT "$suite" --test-threads 9 >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '0.%03d' $((RANDOM % longest_wait_ms)))"
    kill -s "$signal" "$pid" 2>/dev/null || true
    status=0
    # Quiet: bash would report each signalled run on its own.
    { wait "$pid" || status=$?; } 2>/dev/null
    expected=$((128 + $(kill -l "$signal")))
    # The tools of a run end at once with it; give the system a moment to take them down.
    sleep 0.05
    left_processes=$(grep -lsz "^TMPDIR=$tmp\$" /proc/[0-9]*/environ || true)
    left_entries=$(ls -A "$tmp")
    if [[ ($status != "$expected" && $status != 0) || -n $left_processes || -n $left_entries ]]; then
        failures=$((failures + 1))
        echo "run $run, SIG$signal: status $status (expected $expected or 0)," \
            "left: ${left_entries//$'\n'/ } ${left_processes//$'\n'/ }" >&2
    fi
    rm -rf "$tmp"
done

echo "$runs runs, $failures left something behind or ended otherwise"
[[ $failures == 0 ]]
