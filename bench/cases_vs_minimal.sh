#!/usr/bin/env bash
# Wall time of a golden_vell run of the nine cases against minimal_runner, which does the same work
# and no more (the same thirteen tool processes two cases at a time, both pipes drained, a home with
# .claude/settings.json made and removed per case): what golden_vell costs beyond that is the runner.
#
#   bench/cases_vs_minimal.sh [build-dir] [pairs]
#
# build-dir defaults to ./build and should be a Release build with benchmarks; pairs defaults to
# 200. The two run in turn, one pair after another, so that both see the same load; pin the script
# (taskset -c 2-3 ...) to give both the same two processors. Prints both medians and their ratio.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
pairs=${2:-200}
project_root=$(sed -n 's/^VELL_PROJECT_ROOT:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
suite="$build_dir/golden_vell"
minimal="$build_dir/bench/minimal_runner"
tool="$project_root/target/debug/vell"
for file in "$suite" "$minimal" "$tool"; do
    [[ -x $file ]] || { echo "missing $file: build the project first" >&2; exit 1; }
done
nine_cases=(--exact golden_cleanup_session_empty golden_deliver golden_deliver_no_target golden_list_empty
            golden_session_resume_empty golden_setup golden_stop_all golden_stop_nonexistent golden_unknown_cmd)

# Both sides must pass or run cleanly before their times mean anything.
"$suite" "${nine_cases[@]}" >/dev/null || { echo "golden_vell does not pass against the stand-in tool" >&2; exit 1; }
"$minimal" "$tool" || { echo "minimal_runner could not run the stand-in tool" >&2; exit 1; }

microseconds() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
suite_times=() minimal_times=()
for _ in $(seq 5); do "$suite" "${nine_cases[@]}" >/dev/null; "$minimal" "$tool"; done
for _ in $(seq "$pairs"); do
    start=$(microseconds); "$suite" "${nine_cases[@]}" >/dev/null; suite_times+=($(( $(microseconds) - start )))
    start=$(microseconds); "$minimal" "$tool"; minimal_times+=($(( $(microseconds) - start )))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
suite_median=$(median "${suite_times[@]}")
minimal_median=$(median "${minimal_times[@]}")
echo "$pairs pairs in turn: golden_vell median $suite_median us, minimal_runner median $minimal_median us," \
    "ratio $(awk "BEGIN { printf \"%.3f\", $suite_median / $minimal_median }")"
