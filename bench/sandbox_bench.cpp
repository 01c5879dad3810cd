// The cost of a case's sandbox home against the least the system can do for one: the home's
// sequence (a private temporary directory, its .claude directory, settings.json written, the whole
// tree removed on release) side by side with the system's own calls for a fresh directory, one
// small file written and the tree removed (mkdtemp and a recursive nftw on POSIX). And the census
// that every home's end takes of the processes left running in it.
#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "bench/bench_system.h"
#include "platform/files.h"
#include "platform/home_processes.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// As long as the file a case writes for a tool under a typical project root.
const std::string kSettingsBytes =
    R"({"env":{"VELL":"/home/user/projects/vell/target/debug/vell","LIVE":"/home/user/projects/vell/target/debug/vell live"},"hooks":{}})";

void sandbox_home_create_release(benchmark::State& state) {
    for (auto _ : state) {
        auto dir = golden::platform::TempDir::create();
        if (!dir) {
            state.SkipWithError(dir.error().diagnostic().c_str());
            break;
        }
        const fs::path claude_dir = dir.value().path() / ".claude";
        std::error_code error;
        fs::create_directories(claude_dir, error);
        if (error || !golden::platform::write_file(claude_dir / "settings.json", kSettingsBytes)) {
            state.SkipWithError("cannot fill the home");
            break;
        }
    }
}
BENCHMARK(sandbox_home_create_release)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// A fresh directory, then `subdirectory` made inside when not empty, one small file written
// there, and the tree removed, all with the system's own calls.
void raw_tree(benchmark::State& state, const std::string& subdirectory) {
    const fs::path root = fs::temp_directory_path();
    for (auto _ : state) {
        if (!golden::bench::raw_tree(root, subdirectory, kSettingsBytes)) {
            state.SkipWithError("cannot make, write or remove the directory");
            break;
        }
    }
}

// The baseline: one directory holding one small file.
void mkdtemp_write_nftw(benchmark::State& state) { raw_tree(state, ""); }
BENCHMARK(mkdtemp_write_nftw)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// The home's own tree done with raw calls: what the platform layer adds beyond the second directory.
void mkdtemp_mkdir_write_nftw(benchmark::State& state) { raw_tree(state, ".claude"); }
BENCHMARK(mkdtemp_mkdir_write_nftw)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// The census of a home that nothing runs in, as a passing case's end takes it: it looks at the
// processes this one started, so its cost does not grow with the rest of the machine's.
void census_of_an_unused_home(benchmark::State& state) {
    auto dir = golden::platform::TempDir::create();
    if (!dir) {
        state.SkipWithError(dir.error().diagnostic().c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(golden::platform::kill_processes_in(dir.value().path()));
    }
}
BENCHMARK(census_of_an_unused_home)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
