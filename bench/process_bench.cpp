// Child-process start-up cost against a bare spawn, the throughput of draining both output pipes,
// and the capture of one large output against the least a capture can do. The executable doubles
// as the writing child: `bench_process --emit N` writes N bytes to standard output and N to
// standard error, alternating in large blocks; `--emit-output N` writes N bytes to standard
// output alone.
#include <algorithm>
#include <chrono>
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

constexpr long long kEmittedPerStream = 64ll << 20;
constexpr long long kCapturedOutput = 1'000'000'000;

int emit(long long bytes_per_stream, bool standard_error_too) {
    const std::string block(1 << 20, 'x');
    for (long long left = bytes_per_stream; left > 0;) {
        auto size = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(block.size())));
        if (!golden::platform::write_standard_output(std::string_view(block).substr(0, size))) {
            return 1;
        }
        if (standard_error_too && !golden::platform::write_standard_error(std::string_view(block).substr(0, size))) {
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

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The output is freed before this returns, as the plain loop frees its buffer.
bool captures_whole_output(const ProcessCommand& command) {
    auto result = run_process(command);
    return result && result.value().standard_output.size() == kCapturedOutput;
}

// Each iteration captures the same child's 10^9 bytes twice, once with run_process (under a bound
// above the output, as the suite sets one) and once with a plain loop reading straight into one
// buffer, alternating which goes first. capture_per_plain_loop is the capture's throughput over the
// loop's: 1 means no cost over the least a capture can do.
void capture_against_plain_loop_1e9(benchmark::State& state) {
    ProcessCommand command{
        golden::bench::current_executable().string(), {"--emit-output", std::to_string(kCapturedOutput)}, {}};
    command.output_limit = std::size_t{1} << 30;
    double capture_seconds = 0;
    double loop_seconds = 0;
    bool capture_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if (capture_first == (turn == 0)) {
                if (!captures_whole_output(command)) {
                    state.SkipWithError("the capture lost output");
                    return;
                }
                capture_seconds += seconds_since(start);
            } else {
                if (golden::bench::read_and_keep_output(command) != static_cast<std::size_t>(kCapturedOutput)) {
                    state.SkipWithError("the plain loop lost output");
                    return;
                }
                loop_seconds += seconds_since(start);
            }
        }
        capture_first = !capture_first;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["capture_GBps"] = runs * kCapturedOutput / capture_seconds / 1e9;
    state.counters["plain_loop_GBps"] = runs * kCapturedOutput / loop_seconds / 1e9;
    state.counters["capture_per_plain_loop"] = loop_seconds / capture_seconds;
}
BENCHMARK(capture_against_plain_loop_1e9)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--emit") == 0) {
        return emit(std::atoll(argv[2]), true);
    }
    if (argc == 3 && std::strcmp(argv[1], "--emit-output") == 0) {
        return emit(std::atoll(argv[2]), false);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
