#!/usr/bin/env bash
# Runs the built golden_vell under Bazel's own test runner, offline: one run in three shards, and
# one in three shards with --test_filter. Checks that Bazel passes both, that the shards together
# ran every selected case exactly once, and that every shard touched the status file Bazel named in
# TEST_SHARD_STATUS_FILE; says whose test.xml Bazel kept (the suite's, written to XML_OUTPUT_FILE,
# or one Bazel made from the log).
#
#   e2e/bazel/run_bazel_check.sh [path/to/golden_vell]      (default: build/golden_vell)
#
# Needs Debian's bazel-bootstrap; installs it with apt-get when bazel is missing (as root).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
suite=$(realpath "${1:-$here/../../build/golden_vell}")
[[ -x $suite ]] || { echo "no suite executable at $suite: build it first" >&2; exit 2; }
command -v bazel >/dev/null || apt-get install -y --no-install-recommends bazel-bootstrap

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/golden-bazel.XXXXXX")
bazel_command=(bazel "--output_user_root=$work/root" --nosystem_rc --nohome_rc --noworkspace_rc
               "--bazelrc=$here/bazelrc")
finish() {
    (cd "$here" && "${bazel_command[@]}" shutdown >/dev/null 2>&1) || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# Bazel 4 wants three repositories for any test rule that it would otherwise download: the coverage
# tools (used by `bazel coverage` alone), and rules_cc and rules_java, of which its own tools load
# only thin wrappers around the built-in rules (Debian's bazel-rules-cc is too new for Bazel 4).
mkdir -p "$work/coverage" "$work/rules_cc/cc" "$work/rules_java/java"
touch "$work/coverage/WORKSPACE" "$work/rules_cc/WORKSPACE" "$work/rules_cc/BUILD" \
      "$work/rules_java/WORKSPACE" "$work/rules_java/BUILD" "$work/rules_java/java/BUILD"
cat >"$work/coverage/BUILD" <<'EOF'
package(default_visibility = ["//visibility:public"])
filegroup(name = "coverage_report_generator")
filegroup(name = "lcov_merger")
EOF
cat >"$work/rules_cc/cc/BUILD" <<'EOF'
package(default_visibility = ["//visibility:public"])
alias(name = "toolchain_type", actual = "@bazel_tools//tools/cpp:toolchain_type")
EOF
wrappers() {
    for rule in "$@"; do printf 'def %s(**attrs):\n    native.%s(**attrs)\n' "$rule" "$rule"; done
}
wrappers cc_binary cc_import cc_library cc_proto_library cc_test cc_toolchain cc_toolchain_suite \
         objc_library >"$work/rules_cc/cc/defs.bzl"
wrappers java_binary java_import java_library java_lite_proto_library java_package_configuration java_plugin \
         java_proto_library java_runtime java_test java_toolchain >"$work/rules_java/java/defs.bzl"

target=//:golden_vell_sharded
shards=3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# bazel test in three shards with extra flags; then the checks on the shards' logs, given the
# cases the filter selects (the listing is never sharded).
check_run() {
    local title=$1 filter=$2
    shift 2
    echo "== bazel test $target $* ($title)"
    local log="$work/bazel-$title.log"
    if ! (cd "$here" && "${bazel_command[@]}" test "$target" --symlink_prefix=/ \
              "--override_repository=remote_coverage_tools=$work/coverage" \
              "--override_repository=rules_cc=$work/rules_cc" \
              "--override_repository=rules_java=$work/rules_java" \
              "--test_env=GOLDEN_VELL_UNDER_TEST=$suite" \
              --test_sharding_strategy=explicit --nocache_test_results --test_output=errors "$@") >"$log" 2>&1; then
        tail -n 30 "$log"
        fail "bazel test $title did not pass"
        return
    fi
    grep -E "^$target +PASSED" "$log" || fail "Bazel did not report $target as PASSED"

    local logs
    logs=$(cd "$here" && "${bazel_command[@]}" info bazel-testlogs 2>/dev/null)/golden_vell_sharded
    local expected ran
    expected=$("$suite" --list ${filter:+"$filter"} | sed -n 's/: test$//p' | sort)
    ran=$(cat "$logs"/shard_*_of_$shards/test.log | sed -n 's/^test \(.*\) \.\.\. ok$/\1/p' | sort)
    if [[ $ran == "$expected" ]]; then
        echo "every selected case ran exactly once across the shards: $(echo $ran)"
    else
        fail "cases run across the shards:"$'\n'"$ran"$'\n'"expected once each:"$'\n'"$expected"
    fi
    for shard in $(seq 1 $shards); do
        local dir="$logs/shard_${shard}_of_$shards"
        echo "shard $shard: $(grep '^test result:' "$dir/test.log")"
        [[ -f $dir/test.shard ]] || fail "shard $shard did not touch TEST_SHARD_STATUS_FILE ($dir/test.shard)"
        if head -c 400 "$dir/test.xml" | grep -q '<testsuite name="golden_vell"'; then
            echo "shard $shard: test.xml is the suite's own JUnit report, written to XML_OUTPUT_FILE"
        else
            echo "shard $shard: test.xml was made by Bazel from the log (the suite wrote no XML_OUTPUT_FILE)"
        fi
    done
}

check_run sharded ""
check_run filtered deliver --test_filter=deliver

echo "took $((SECONDS - started)) s"
if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "Bazel check passed"
