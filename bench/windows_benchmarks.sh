#!/bin/sh
# Builds the benchmarks for Windows with the mingw-w64 cross compilers and runs them under Wine,
# in one command. Google Benchmark has no prebuilt package for that target: Debian's source
# archive of it is fetched once (checked against its known SHA-256) and built with the target's
# compilers as part of the build (GOLDEN_BENCHMARK_SOURCE_DIR).
#
#   bench/windows_benchmarks.sh [build directory] [benchmark options...]
#
# The build directory defaults to build-windows-bench; the options default to a short run
# (--benchmark_min_time=0.1; a benchmark that sets its own time or iterations keeps them). Set
# GOLDEN_BENCHMARK_SOURCE_DIR to use sources already on disk. Wine adds its own cost to every
# figure, process starts above all.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows-bench}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- --benchmark_min_time=0.1

version=1.7.1
sha256=6430e4092653380d9dc4ccb45a1e2dc9259d581f4866dc0759713126056bc1d7
sources=${GOLDEN_BENCHMARK_SOURCE_DIR:-$build/benchmark-$version}

if [ ! -f "$sources/CMakeLists.txt" ]; then
    mkdir -p "$build"
    archive=$build/benchmark_$version.orig.tar.gz
    curl -fsSL -o "$archive" "http://deb.debian.org/debian/pool/main/b/benchmark/benchmark_$version.orig.tar.gz"
    echo "$sha256  $archive" | sha256sum -c --quiet -
    mkdir -p "$sources"
    tar -xzf "$archive" -C "$sources" --strip-components=1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGOLDEN_BUILD_BENCHMARKS=ON -DGOLDEN_BENCHMARK_SOURCE_DIR="$sources" >/dev/null
programs="bench_selection bench_reports bench_sandbox bench_process bench_engine"
# shellcheck disable=SC2086
cmake --build "$build" --target $programs

for program in $programs; do
    echo "== $program"
    "$build/run_under_wine.sh" "$build/bench/$program.exe" "$@"
done
