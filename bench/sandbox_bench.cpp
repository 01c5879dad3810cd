// The cost of a case's sandbox home against the least the system can do for one: the home's
// sequence (a private temporary directory, its .claude directory, settings.json written, the whole
// tree removed on release) side by side with mkdtemp, one small file written and a recursive nftw
// removal.
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "platform/files.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// As long as the file a case writes for a tool under a typical project root.
const std::string settings_bytes =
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
        if (error || !golden::platform::write_file(claude_dir / "settings.json", settings_bytes)) {
            state.SkipWithError("cannot fill the home");
            break;
        }
    }
}
BENCHMARK(sandbox_home_create_release)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// mkdtemp, then `subdirectory` made inside when not empty, one small file written there, and the
// tree removed by nftw.
void raw_tree(benchmark::State& state, const std::string& subdirectory) {
    const std::string pattern = fs::temp_directory_path().string() + "/.tmpXXXXXX";
    for (auto _ : state) {
        std::string dir = pattern;
        if (::mkdtemp(dir.data()) == nullptr) {
            state.SkipWithError("mkdtemp failed");
            break;
        }
        const std::string file_dir = subdirectory.empty() ? dir : dir + "/" + subdirectory;
        if (!subdirectory.empty() && ::mkdir(file_dir.c_str(), 0777) != 0) {
            state.SkipWithError("mkdir failed");
            break;
        }
        const std::string file = file_dir + "/settings.json";
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = descriptor >= 0 && ::write(descriptor, settings_bytes.data(), settings_bytes.size()) ==
                                                    static_cast<ssize_t>(settings_bytes.size());
        if (descriptor >= 0) ::close(descriptor);
        if (!written || ::nftw(dir.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS) != 0) {
            state.SkipWithError("cannot write or remove the directory");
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

}  // namespace

BENCHMARK_MAIN();
