#!/usr/bin/env bash
# A checkout made with core.autocrlf=true, Git for Windows' default, is one the suite passes on:
# the golden files and the scripts come out as stored, with no CR, and every case passes against
# the golden files of that checkout. Only what is committed is cloned.
#
# autocrlf_checkout_test.sh REPOSITORY SUITE STAND_IN_TOOL
set -euo pipefail
repository=$1 suite=$2 tool=$3

if ! git -C "$repository" rev-parse --verify -q HEAD >/dev/null; then
  echo "skipped: $repository is no git checkout with a commit"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone=$work/clone
git clone -q --no-hardlinks -c core.autocrlf=true "$repository" "$clone"

with_cr=$(cd "$clone" && git ls-files -z -- tests/golden .ci '*.sh' '*.sh.in' | xargs -0 grep -l $'\r' || true)
if [ -n "$with_cr" ]; then
  echo "checked out with CR line ends:"
  echo "$with_cr"
  exit 1
fi

# The shell-form cases run the default build of the project root given.
mkdir -p "$clone/target/debug" "$work/tmp"
ln -s "$tool" "$clone/target/debug/vell"
TMPDIR=$work/tmp GOLDEN_PROJECT_ROOT=$clone VELL_BINARY=$tool "$suite" --format terse
if [ -n "$(ls -A "$work/tmp")" ]; then
  echo "the run left files behind in its TMPDIR"
  exit 1
fi
