// Child-process start-up cost against a bare spawn, and the throughput of draining both
// output pipes. The executable doubles as the writing child: `bench_process --emit N` writes
// N bytes to standard output and N to standard error, alternating in large blocks.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/process.h"

extern char** environ;

namespace {

using golden::platform::ProcessCommand;
using golden::platform::run_process;

constexpr long long emitted_per_stream = 64ll << 20;

bool write_block(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(descriptor, data, size);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int emit(long long bytes_per_stream) {
    std::vector<char> block(1 << 20, 'x');
    for (long long left = bytes_per_stream; left > 0;) {
        auto size = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(block.size())));
        if (!write_block(STDOUT_FILENO, block.data(), size)) return 1;
        if (!write_block(STDERR_FILENO, block.data(), size)) return 1;
        left -= static_cast<long long>(size);
    }
    return 0;
}

std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

void bare_spawn_true(benchmark::State& state) {
    char program[] = "/bin/true";
    char* arguments[] = {program, nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (::posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}
BENCHMARK(bare_spawn_true)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

void run_process_true(benchmark::State& state) {
    ProcessCommand command{"/bin/true", {}, {}};
    for (auto _ : state) {
        auto result = run_process(command);
        if (!result) {
            state.SkipWithError(result.error().diagnostic().c_str());
            break;
        }
    }
}
BENCHMARK(run_process_true)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

void run_process_64_mib_each_stream(benchmark::State& state) {
    ProcessCommand command{self_path(), {"--emit", std::to_string(emitted_per_stream)}, {}};
    for (auto _ : state) {
        auto result = run_process(command);
        if (!result || result.value().standard_output.size() != emitted_per_stream ||
            result.value().standard_error.size() != emitted_per_stream) {
            state.SkipWithError("output lost");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * emitted_per_stream);
}
BENCHMARK(run_process_64_mib_each_stream)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--emit") == 0) return emit(std::atoll(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
