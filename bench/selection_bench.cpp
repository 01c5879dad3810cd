// Selection and shuffle over registries far larger than the suite's own, to show that both stay
// linear and cheap.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runner/selection.h"

namespace golden {
namespace {

// Names shaped like real case names: a module prefix shared by many entries and a unique tail.
std::vector<TestEntry> make_registry(std::size_t count) {
    std::vector<TestEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].name = "module_" + std::to_string(i % 97) + "::golden_case_" + std::to_string(i);
        entries[i].test_type = TestType::integration_test;
    }
    return entries;
}

void BM_SelectCasesTenFiltersTenSkips(benchmark::State& state) {
    const auto registry = make_registry(static_cast<std::size_t>(state.range(0)));
    RunOptions options;
    for (int i = 0; i < 10; ++i) {
        options.filters.push_back("module_" + std::to_string(i * 7) + "::");
        options.skip.push_back("case_" + std::to_string(i) + "1");
    }
    std::size_t selected = 0;
    for (auto _ : state) {
        const auto entries = select_cases(options, registry);
        selected = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(BM_SelectCasesTenFiltersTenSkips)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_SelectCasesNoFilters(benchmark::State& state) {
    const auto registry = make_registry(static_cast<std::size_t>(state.range(0)));
    const RunOptions options;
    for (auto _ : state) {
        const auto entries = select_cases(options, registry);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_SelectCasesNoFilters)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ShuffleCases(benchmark::State& state) {
    const auto registry = make_registry(static_cast<std::size_t>(state.range(0)));
    std::uint64_t seed = 1;
    // Copying and freeing the entries stays outside the measurement.
    std::vector<TestEntry> entries;
    for (auto _ : state) {
        state.PauseTiming();
        entries = registry;
        state.ResumeTiming();
        shuffle_cases(seed++, entries);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShuffleCases)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The permutation alone, without moving entries: the hashing work that grows with the count.
void BM_ShuffleOrder(benchmark::State& state) {
    const auto registry = make_registry(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string_view> names;
    for (const auto& entry : registry) {
        names.push_back(entry.name);
    }
    std::uint64_t seed = 1;
    for (auto _ : state) {
        const auto order = shuffle_order(seed++, names);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShuffleOrder)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace golden

BENCHMARK_MAIN();
