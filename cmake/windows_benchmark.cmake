# Benchmarks of the Windows build. No prebuilt Google Benchmark exists for the target: when
# GOLDEN_BENCHMARK_SOURCE_DIR names its sources (bench/windows_benchmarks.sh fetches them), they
# are built with the target's compilers as part of this build; otherwise the top-level file looks
# for an installed package (none when cross-compiling) and leaves the benchmarks out without one.

set(GOLDEN_BENCHMARK_SOURCE_DIR "" CACHE PATH "Google Benchmark sources, built for the Windows target")
if(GOLDEN_BENCHMARK_SOURCE_DIR)
  set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
  # A cross build cannot run the library's feature checks; the target's C++ library has both.
  set(HAVE_STD_REGEX 1)
  set(HAVE_STEADY_CLOCK 1)
  add_subdirectory("${GOLDEN_BENCHMARK_SOURCE_DIR}" benchmark EXCLUDE_FROM_ALL SYSTEM)
endif()
