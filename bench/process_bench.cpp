// Child-process start-up cost against a bare spawn, and the throughput of draining both
// output pipes. The executable doubles as the writing child: `bench_process --emit N` writes
// N bytes to standard output and N to standard error, alternating in large blocks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_system.h"
#include "platform/process.h"
#include "platform/standard_streams.h"

namespace {

using golden::platform::ProcessCommand;
using golden::platform::run_process;

// 67,108,864 bytes, far more than a pipe buffers, so the child can finish only while the parent
// keeps reading.
constexpr long long kEmittedPerStream = 64ll << 20;

// Becomes the child's exit status. With 0 the loop is skipped and nothing is written, which is
// what lets `--emit 0` serve as the trivial tool.
int emit(long long bytes_per_stream) {
    const std::string block(1 << 20, 'x');
    for (long long left = bytes_per_stream; left > 0;) {
        // The last block is cut to what is left, so each stream gets exactly the requested count.
        // Alternating the streams means that a parent draining one pipe to its end before the
        // other would leave both processes stuck.
        auto size = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(block.size())));
        if (!golden::platform::write_standard_output(std::string_view(block).substr(0, size))) {
            return 1;
        }
        if (!golden::platform::write_standard_error(std::string_view(block).substr(0, size))) {
            return 1;
        }
        left -= static_cast<long long>(size);
    }
    return 0;
}

// /bin/true, or this program emitting nothing where the system has no such program.
ProcessCommand true_command() { return golden::bench::trivial_tool({"--emit", "0"}); }

void bare_spawn_true(benchmark::State& state) {
    // Built outside the timed loop, since finding this program's path is not part of a spawn.
    const ProcessCommand command = true_command();
    for (auto _ : state) {
        if (!golden::bench::spawn_and_wait(command)) {
            state.SkipWithError("the system's spawn failed");
            break;
        }
    }
}
// Real time, because the work happens in the child while this thread mostly waits, and its own CPU
// time would miss that.
BENCHMARK(bare_spawn_true)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// Runs the same command as bare_spawn_true, so the difference between the two is what run_process
// adds.
void run_process_true(benchmark::State& state) {
    const ProcessCommand command = true_command();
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
    ProcessCommand command{
        golden::bench::current_executable().string(), {"--emit", std::to_string(kEmittedPerStream)}, {}};
    for (auto _ : state) {
        auto result = run_process(command);
        // Checking both sizes keeps a run that dropped output from passing as a fast one.
        if (!result || result.value().standard_output.size() != kEmittedPerStream ||
            result.value().standard_error.size() != kEmittedPerStream) {
            state.SkipWithError("output lost");
            break;
        }
    }
    // Both streams count: 128 MiB per iteration.
    state.SetBytesProcessed(state.iterations() * 2 * kEmittedPerStream);
}
BENCHMARK(run_process_64_mib_each_stream)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, as it would reject `--emit` as
    // unrecognized and the child would never write.
    if (argc == 3 && std::strcmp(argv[1], "--emit") == 0) {
        return emit(std::atoll(argv[2]));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
