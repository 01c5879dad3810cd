#!/usr/bin/env bash
# Fails on any clang-tidy finding (the root .clang-tidy) in the C++ files a Linux build compiles,
# the benchmarks and fuzz targets included; their compile commands come from a folder that is only
# configured, never built. clang-tidy cannot see *.windows.cpp here: keep their names by reading.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=build-tidy
cmake -S . -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DGOLDEN_FUZZ=ON -DGOLDEN_BUILD_BENCHMARKS=ON >/dev/null
python3 - "$folder/compile_commands.json" <<'PY' | xargs -0 -n 1 -P 2 clang-tidy --quiet -p "$folder" --warnings-as-errors='*'
import json, os, sys
root = os.getcwd() + os.sep
files = sorted({os.path.join(entry["directory"], entry["file"]) for entry in json.load(open(sys.argv[1]))})
sys.stdout.write("".join(f + "\0" for f in files if f.startswith(root) and not f.startswith(root + "build")))
PY
