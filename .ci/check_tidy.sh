#!/usr/bin/env bash
# Fails on any clang-tidy finding (the root .clang-tidy) in the C++ files a Linux build compiles,
# the benchmarks and fuzz targets included; their compile commands come from a folder that is only
# configured, never built. clang-tidy cannot see *.windows.cpp here: keep their names by reading.
#
# The folder is a unity build, so clang-tidy parses each target's sources in batches (a third of
# the time) and reports what it finds in each source file of a batch: the header filter of
# .clang-tidy is widened from its headers to the .cpp files in the same folders. That each file
# compiles on its own is checked by the README's build, which compiles them one by one.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=build-tidy
cmake -S . -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DGOLDEN_FUZZ=ON -DGOLDEN_BUILD_BENCHMARKS=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
header_filter=$(sed -n "s/^HeaderFilterRegex: '\(.*\)\\\\\.h\\$'\$/\1\\\\.(h|cpp)\$/p" .clang-tidy)
if [ -z "$header_filter" ]; then
  echo "check_tidy.sh: .clang-tidy has no HeaderFilterRegex of the form '...\\.h\$' to widen" >&2
  exit 1
fi
python3 - "$folder" <<'PY' | xargs -0 -n 1 -P 2 clang-tidy --quiet -p "$folder" --warnings-as-errors='*' \
  --header-filter="$header_filter"
import json, os, sys
root = os.getcwd() + os.sep
unity = os.path.join(root, sys.argv[1]) + os.sep
files = sorted({os.path.join(entry["directory"], entry["file"])
                for entry in json.load(open(os.path.join(sys.argv[1], "compile_commands.json")))})
# The batches the unity build made, and any source it compiles on its own.
kept = [f for f in files if f.startswith(unity) or (f.startswith(root) and not f.startswith(root + "build"))]
sys.stdout.write("".join(f + "\0" for f in kept))
PY
