#!/usr/bin/env bash
# Wall time of a golden_vell run of the nine cases against the stand-in tool, side by side with the
# same tool runs done back to back from a shell loop: the runner must not be what a user waits for.
# The suite runs those nine by name, so that a case added later does not tilt the comparison.
#
#   bench/suite_vs_loop.sh [build-dir] [hyperfine options...]
#
# build-dir defaults to ./build and should be a Release build. Needs hyperfine. For steady figures
# give the build a project root of its own (-DVELL_PROJECT_ROOT), so that no other build replaces
# the tool while it is measured.
set -euo pipefail

if [[ ${1-} == --loop ]]; then
    # The tool runs of the nine cases, in registry order: eleven runs, two of them through bash -c
    # with the echoed line piped in, as the cases do. One home serves the whole loop.
    direct() { "$VELL" "$@"; }
    piped() { bash -c "echo '$1' | \"\$VELL\" $2"; }
    for step in \
        "direct cleanup-session" \
        "direct setup recvr" \
        "piped 'hello world' 'deliver recvr senderid'" \
        "direct stop recvr" \
        "piped msg 'deliver nosuchid fromid'" \
        "direct list" \
        "direct session-resume" \
        "direct setup testid" \
        "direct stop --all" \
        "direct stop nosuchid" \
        "direct foobar"; do
        eval "$step" >/dev/null 2>&1 || true
    done
    exit 0
fi

build_dir=$(cd "${1:-build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
# The project root baked into the suite, whose target/debug/vell the suite runs by default.
project_root=$(sed -n 's/^VELL_PROJECT_ROOT:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
suite="$build_dir/golden_vell"
nine_cases=(--exact golden_cleanup_session_empty golden_deliver golden_deliver_no_target golden_list_empty
            golden_session_resume_empty golden_setup golden_stop_all golden_stop_nonexistent golden_unknown_cmd)
tool="$project_root/target/debug/vell"
for file in "$suite" "$tool"; do
    [[ -x $file ]] || { echo "missing $file: build the project first" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir "$home/.claude"
printf '{"env":{"VELL":"%s","LIVE":"%s live"},"hooks":{}}' "$tool" "$tool" >"$home/.claude/settings.json"

# Both sides must pass or run cleanly before their times mean anything.
"$suite" "${nine_cases[@]}" >/dev/null || { echo "golden_vell does not pass against the stand-in tool" >&2; exit 1; }

export HOME="$home" USERPROFILE="$home" TUK_HOME="$home/.tuk" VELL="$tool" LIVE="$tool live"
hyperfine --shell=none --warmup 5 --runs 50 "$@" \
    --command-name "golden_vell (the nine cases)" "$suite ${nine_cases[*]}" \
    --command-name "shell loop (the same eleven tool runs)" "bash $0 --loop"

# hyperfine runs one side after the other, so a change in the machine's load between them shows as
# a difference; pairs taken in turn see the same load.
microseconds() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
suite_times=() loop_times=()
for _ in $(seq 30); do
    start=$(microseconds); "$suite" "${nine_cases[@]}" >/dev/null; suite_times+=($(( $(microseconds) - start )))
    start=$(microseconds); bash "$0" --loop; loop_times+=($(( $(microseconds) - start )))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
suite_median=$(median "${suite_times[@]}")
loop_median=$(median "${loop_times[@]}")
echo
echo "Interleaved, 30 pairs: golden_vell median $((suite_median / 1000)) ms, shell loop median" \
    "$((loop_median / 1000)) ms, ratio $(awk "BEGIN { printf \"%.2f\", $suite_median / $loop_median }")"
