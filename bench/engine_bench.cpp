// The engine's own cost per test against the floor that any runner with a named 2 MiB thread per
// test pays: create and join the thread and print one line. Ten thousand trivial tests per run.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "bench/bench_system.h"
#include "platform/thread.h"
#include "runner/engine.h"

namespace golden {
namespace {

constexpr std::size_t kTests = 10'000;
constexpr std::size_t kStackSize = 2 * 1024 * 1024;

std::vector<TestEntry> trivial_registry() {
    std::vector<TestEntry> entries;
    entries.reserve(kTests);
    for (std::size_t i = 0; i < kTests; ++i) {
        TestEntry entry;
        entry.name = "bench_case_" + std::to_string(100'000 + i);
        entry.source_file = "bench/engine_bench.cpp";
        entry.body = [] { return std::optional<std::string>{}; };
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Where the result lines go: written, one write per line, and thrown away by the system.
class NullOutput {
public:
    void write_line(std::string_view name, std::string_view word) {
        line_.assign("test ").append(name).append(" ... ").append(word).append("\n");
        device_.write(line_);
    }

private:
    bench::NullDevice device_;
    std::string line_;
};

// Formats and writes one line per finished test, as the console reports do.
class LineReport final : public RunReport {
public:
    platform::Status test_finished(const TestFinished& event) override {
        output_.write_line(event.entry.name, event.outcome.kind == TestOutcome::Kind::Ok ? "ok" : "FAILED");
        return {};
    }

private:
    NullOutput output_;
};

void record_peak_memory(benchmark::State& state) { state.counters["peak_rss_MiB"] = bench::peak_resident_mib(); }

void engine_run(benchmark::State& state) {
    const std::size_t workers = static_cast<std::size_t>(state.range(0));
    const std::vector<TestEntry> entries = trivial_registry();
    LineReport report;
    for (auto _ : state) {
        auto summary = execute_run_with_report(RunOptions{}, entries, report, workers);
        if (!summary.ok() || !summary->verdict()) {
            state.SkipWithError("the run did not pass");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTests));
    record_peak_memory(state);
}

platform::Thread spawn_named(std::size_t index) {
    auto thread = platform::spawn_thread("bench_case_" + std::to_string(100'000 + index), kStackSize, [] {});
    if (!thread.ok()) {
        std::abort();
    }
    return std::move(thread).value();
}

// The floor: one named thread per test, at most `in_flight` at a time, joined oldest first, and
// one printed line per joined thread.
void floor_run(benchmark::State& state) {
    const std::size_t in_flight = static_cast<std::size_t>(state.range(0));
    NullOutput output;
    for (auto _ : state) {
        std::deque<platform::Thread> running;
        for (std::size_t i = 0; i < kTests; ++i) {
            if (running.size() == in_flight) {
                running.front().join();
                running.pop_front();
                output.write_line("bench_case_100000", "ok");
            }
            running.push_back(spawn_named(i));
        }
        while (!running.empty()) {
            running.front().join();
            running.pop_front();
            output.write_line("bench_case_100000", "ok");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTests));
    record_peak_memory(state);
}

BENCHMARK(engine_run)->Name("engine/sequential")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floor_run)->Name("floor/one_in_flight")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(engine_run)->Name("engine/two_workers")->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floor_run)->Name("floor/two_in_flight")->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace golden

BENCHMARK_MAIN();
