#!/bin/sh
# The test Bazel runs: the suite built outside Bazel, named by GOLDEN_VELL_UNDER_TEST.
exec "$GOLDEN_VELL_UNDER_TEST" "$@"
