#!/bin/sh
# Under Wine, SIGINT to the process of a Windows program is its Ctrl-C: Wine calls its console
# control handler. This sends it to golden_vell.exe while its tools run, and checks that the suite
# cleans up and ends with STATUS_CONTROL_C_EXIT, as Windows' own handling ends a program, so that
# a script never takes an interrupted run for one that passed.
#
# usage: wine_interrupt_test.sh RUN_UNDER_WINE GOLDEN_VELL_EXE LINGERING_TOOL_EXE
set -eu
runner=$1 suite=$2 tool=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/pids" "$scratch/homes"
# Marks this run's processes: every process Wine starts for it inherits the Unix environment.
mark=$(basename "$scratch")
export WINE_INTERRUPT_TEST_MARK="$mark"

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() {
  echo "FAILED: $*"
  echo "--- the suite's output:"
  cat "$scratch/output"
  exit 1
}

# Polls `condition` for up to two minutes: Wine starts processes slowly on a loaded machine.
within_patience() {
  tries=1200
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# The Unix processes of this run whose command line starts with the program $1: Wine shows
# a Windows process's own command line there.
processes_of() {
  for process in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF -- "WINE_INTERRUPT_TEST_MARK=$mark" || continue
    case $(tr '\0' ' ' 2>/dev/null <"$process/cmdline") in
      "$1 "*) echo "${process#/proc/}" ;;
    esac
  done
}

both_tools_started() { [ "$(ls "$scratch/pids" | wc -l)" -ge 2 ]; }
no_tool_left() { [ -z "$(processes_of "$(windows_path "$tool")")" ]; }

# Wine sets TMP and TEMP from its prefix: cmd sets them for the suite, so the homes are made here.
homes=$(windows_path "$scratch/homes")
VELL_BINARY=$(windows_path "$tool") LINGERING_TOOL_PID_DIR=$(windows_path "$scratch/pids") \
  "$runner" cmd /c "set TMP=$homes&& set TEMP=$homes&& $(windows_path "$suite") --exact golden_setup golden_list_empty --test-threads 2" \
  >"$scratch/output" 2>&1 &
wine_cmd=$!

within_patience both_tools_started || fail "the tools did not start"
[ "$(ls -A "$scratch/homes" | wc -l)" -eq 2 ] || fail "not one home for each case: $(ls -A "$scratch/homes")"
suite_process=$(processes_of "$(windows_path "$suite")")
[ -n "$suite_process" ] || fail "no process of the suite"
kill -INT "$suite_process"

status=0
wait "$wine_cmd" || status=$?
# 0xC000013A, of which a Unix exit status keeps the low byte.
[ "$status" -eq 58 ] || fail "exit status $status, not STATUS_CONTROL_C_EXIT's 58"
[ -z "$(ls -A "$scratch/homes")" ] || fail "homes outlived the suite: $(ls -A "$scratch/homes")"
within_patience no_tool_left || fail "tools outlived the suite: $(processes_of "$(windows_path "$tool")")"
echo "the suite ended with STATUS_CONTROL_C_EXIT after cleaning up"
