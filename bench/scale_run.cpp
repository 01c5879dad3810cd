// The engine at scale, each benchmark one run:
//
//   scale/trivial/10000, scale/trivial/100000: that many trivial cases on two workers through
//     execute_run_with_report and a report that discards everything. The counts must be exact.
//     Memory must stay flat: the heap held when run_finished is called may grow per test only by
//     what the run keeps per test on purpose, the engine's copy of the selection with its start
//     order (the engine counts results and keeps no list of them; a report keeps what it needs);
//     `other_B_per_test` is what is left over and should be close to zero.
//   scale/tool_runs/10000: ten thousand cases one after the other, each making a home with a
//     settings file and running a tool (/bin/true) in it. Nothing may be left behind: descriptors,
//     threads, temporary directories and child processes are counted before and after.
//
// The counters: ns_per_test (wall time), peak_rss_MiB (ru_maxrss of the process so far, so the
// 100,000 run's figure includes the 10,000 run's), heap growth per test and its parts.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "runner/engine.h"

namespace golden {
namespace {

namespace fs = std::filesystem;

// ---- Memory accounting --------------------------------------------------------------------------

// Bytes the allocator holds for all live allocations, in every arena and in mapped chunks.
std::size_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

double peak_resident_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What the allocator holds for one allocation: its usable size and the chunk header.
std::size_t allocation_bytes(const void* data) {
    return data == nullptr ? 0 : ::malloc_usable_size(const_cast<void*>(data)) + sizeof(std::size_t);
}

// Zero while the characters fit in the string object itself.
std::size_t heap_bytes(const std::string& text) {
    const auto* object = reinterpret_cast<const char*>(&text);
    const bool inside = text.data() >= object && text.data() < object + sizeof(text);
    return inside ? 0 : allocation_bytes(text.data());
}

// The characters an entry keeps on the heap (the bodies here capture nothing and allocate nothing).
std::size_t heap_bytes(const TestEntry& entry) {
    return heap_bytes(entry.name) + heap_bytes(entry.source_file) + heap_bytes(entry.expected_failure.message) +
           (entry.ignore_message ? heap_bytes(*entry.ignore_message) : 0);
}

// ---- The trivial run ----------------------------------------------------------------------------

std::vector<TestEntry> trivial_registry(std::size_t count) {
    std::vector<TestEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        TestEntry entry;
        char name[32];
        std::snprintf(name, sizeof name, "scale_case_%06zu", i);
        // Built whole, so that each string holds just its characters, as the engine's copies do.
        entry.name = std::string(name);
        entry.source_file = std::string("bench/scale_run.cpp");
        entry.body = [] { return std::optional<std::string>{}; };
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Discards every event; at run_finished it notes what the run holds at its fullest.
class DiscardingReport final : public RunReport {
public:
    platform::Status run_finished(const RunFinished& event) override {
        const RunSummary& summary = event.summary;
        heap_at_finish = heap_in_use();
        total = summary.total;
        passed = summary.passed;
        failed = summary.failed;
        ignored = summary.ignored;
        return {};
    }

    std::size_t heap_at_finish = 0;
    std::size_t total = 0, passed = 0, failed = 0, ignored = 0;
};

// The engine's own copy of the selection (grown by push_back, so its capacity is the next power of
// two; the same strings as the registry's) and its list of run ids in start order.
std::size_t selection_copy_bytes(const std::vector<TestEntry>& registry) {
    std::size_t bytes = std::bit_ceil(registry.size()) * sizeof(TestEntry) + registry.size() * sizeof(std::size_t);
    for (const TestEntry& entry : registry) {
        bytes += heap_bytes(entry);
    }
    return bytes;
}

void trivial_run(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<TestEntry> registry = trivial_registry(count);
    DiscardingReport report;
    std::size_t heap_before = 0;
    std::chrono::nanoseconds elapsed{0};
    for (auto _ : state) {
        heap_before = heap_in_use();
        const auto start = std::chrono::steady_clock::now();
        auto summary = execute_run_with_report(RunOptions{}, registry, report, 2);
        elapsed = std::chrono::steady_clock::now() - start;
        if (!summary.ok() || !summary->verdict()) {
            state.SkipWithError("the run did not pass");
            return;
        }
    }
    if (report.total != count || report.passed != count || report.failed != 0 || report.ignored != 0) {
        state.SkipWithError("inexact counts");
        return;
    }
    const auto per_test = [count](double bytes) { return bytes / static_cast<double>(count); };
    const double growth = static_cast<double>(report.heap_at_finish) - static_cast<double>(heap_before);
    const auto selection_copy = static_cast<double>(selection_copy_bytes(registry));
    state.counters["passed"] = static_cast<double>(report.passed);
    state.counters["ns_per_test"] = static_cast<double>(elapsed.count()) / static_cast<double>(count);
    state.counters["peak_rss_MiB"] = peak_resident_mib();
    state.counters["heap_growth_B_per_test"] = per_test(growth);
    state.counters["selection_copy_B_per_test"] = per_test(selection_copy);
    state.counters["other_B_per_test"] = per_test(growth - selection_copy);
}

// ---- Ten thousand tool runs ---------------------------------------------------------------------

std::size_t entry_count(const fs::path& directory) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

std::size_t child_count() {
    std::size_t children = 0;
    const pid_t self = ::getpid();
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(process.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t name_end = text.rfind(')');
        if (name_end == std::string::npos) {
            continue;
        }
        char state = 0;
        long parent = 0;
        if (std::sscanf(text.c_str() + name_end + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
            ++children;
        }
    }
    return children;
}

std::optional<std::string> home_and_tool_run() {
    platform::Result<platform::TempDir> home = platform::TempDir::create();
    if (!home) {
        return "no home: " + home.error().diagnostic();
    }
    if (!platform::write_file(home.value().path() / "settings.json", "{}")) {
        return "no settings file";
    }
    auto run = platform::run_process({"/bin/true", {}, {{"HOME", home.value().path().string()}}});
    if (!run || run.value().exit_code != 0) {
        return "the tool run failed";
    }
    return std::nullopt;
}

void tool_runs(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto homes = platform::TempDir::create();
    if (!homes) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const char* previous_tmpdir = std::getenv("TMPDIR");
    const std::optional<std::string> restored_tmpdir =
        previous_tmpdir ? std::optional<std::string>(previous_tmpdir) : std::nullopt;
    ::setenv("TMPDIR", homes.value().path().c_str(), 1);
    std::vector<TestEntry> registry = trivial_registry(count);
    for (TestEntry& entry : registry) {
        entry.body = home_and_tool_run;
    }
    DiscardingReport report;

    const std::size_t descriptors = entry_count("/proc/self/fd");
    const std::size_t threads = entry_count("/proc/self/task");
    const std::size_t children = child_count();
    std::chrono::nanoseconds elapsed{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto summary = execute_run_with_report(RunOptions{}, registry, report, 1);
        elapsed = std::chrono::steady_clock::now() - start;
        if (!summary.ok() || !summary->verdict()) {
            state.SkipWithError("the run did not pass");
            return;
        }
    }
    const auto left = [](std::size_t after, std::size_t before) {
        return static_cast<double>(after) - static_cast<double>(before);
    };
    state.counters["passed"] = static_cast<double>(report.passed);
    state.counters["ns_per_test"] = static_cast<double>(elapsed.count()) / static_cast<double>(count);
    state.counters["descriptors_left"] = left(entry_count("/proc/self/fd"), descriptors);
    state.counters["threads_left"] = left(entry_count("/proc/self/task"), threads);
    state.counters["homes_left"] = static_cast<double>(entry_count(homes.value().path()));
    state.counters["children_left"] = left(child_count(), children);
    if (report.passed != count || entry_count("/proc/self/fd") != descriptors ||
        entry_count("/proc/self/task") != threads || entry_count(homes.value().path()) != 0 ||
        child_count() != children) {
        state.SkipWithError("the runs left something behind or did not all pass");
    }
    if (restored_tmpdir) {
        ::setenv("TMPDIR", restored_tmpdir->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// The smaller run first: peak_rss_MiB only ever grows.
BENCHMARK(trivial_run)
    ->Name("scale/trivial")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(tool_runs)->Name("scale/tool_runs")->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace golden

BENCHMARK_MAIN();
