// A large failing output, end to end: the built suite runs `--exact golden_list_empty` against a
// tool whose listing is 10 MB or 100 MB, with the report going to a file. The case fails on the
// whole output, so the report holds a diff of it and its byte list (about four bytes of text per
// byte of output). Each size runs with each report: the pretty console report, `--format json`,
// `--format junit`, the pretty report with the results file that XML_OUTPUT_FILE asks for, and the
// pretty report without the hint (GOLDEN_DIFF=0), whose report is the byte list alone.
//
// The counters: peak_rss_MiB, the suite's peak resident memory (with the tool it waited for);
// peak_per_output, that peak over the output's size, the same for every report: the output is
// held once, and its diff and byte list are written where the report goes as they are made, never
// held whole, so no report may come to much more than the output itself (1.05 at 100 MB on a
// 2-core machine in Release; at 10 MB the process's own few megabytes weigh more); report_MiB,
// the size of the report; and write_s, the time that writing a file of the report's size takes on
// its own, to set against the run's time: the run should take little more than that and the
// formatting it cannot avoid.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace platform = golden::platform;
using Clock = std::chrono::steady_clock;

// The reports a run can write, as the benchmark's second argument names them.
enum class Reports { Pretty, Json, Junit, ResultsFile, PrettyWithoutHint };

struct SuiteRun {
    int exit_status = -1;
    long peak_rss_kib = 0;
};

// Runs the suite with standard output into `report` and standard error discarded.
std::optional<SuiteRun> run_suite(const fs::path& report, const fs::path& scratch, std::size_t output_bytes,
                                  Reports reports) {
    std::vector<std::string> arguments = {GOLDEN_VELL_PATH, "--exact", "golden_list_empty"};
    std::vector<std::string> environment = {
        "VELL_BINARY=" LARGE_OUTPUT_TOOL_PATH,
        "LARGE_OUTPUT_BYTES=" + std::to_string(output_bytes),
        "TMPDIR=" + scratch.string(),
    };
    if (reports == Reports::Json || reports == Reports::Junit) {
        arguments.insert(arguments.end(),
                         {"-Z", "unstable-options", "--format", reports == Reports::Json ? "json" : "junit"});
        environment.emplace_back("GOLDEN_UNSTABLE=");
    }
    if (reports == Reports::ResultsFile) {
        environment.emplace_back("XML_OUTPUT_FILE=" + (scratch / "results.xml").string());
    }
    if (reports == Reports::PrettyWithoutHint) {
        environment.emplace_back("GOLDEN_DIFF=0");
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text = *variable;
        if (!text.starts_with("VELL_BINARY=") && !text.starts_with("TMPDIR=") && !text.starts_with("GOLDEN_") &&
            !text.starts_with("XML_OUTPUT_FILE=")) {
            environment.emplace_back(text);
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return SuiteRun{WEXITSTATUS(status), usage.ru_maxrss};
}

// Writes `size` bytes to a new file in 1 MiB pieces and returns the seconds taken.
double seconds_to_write(const fs::path& path, std::size_t size) {
    const std::string piece(1 << 20, 'x');
    const Clock::time_point start = Clock::now();
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (std::size_t written = 0; file >= 0 && written < size;) {
        const std::size_t count = std::min(piece.size(), size - written);
        const ssize_t done = ::write(file, piece.data(), count);
        if (done <= 0) {
            break;
        }
        written += static_cast<std::size_t>(done);
    }
    if (file >= 0) {
        ::close(file);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void large_failing_output(benchmark::State& state) {
    const auto output_bytes = static_cast<std::size_t>(state.range(0));
    const auto reports = static_cast<Reports>(state.range(1));
    const platform::Result<platform::TempDir> scratch = platform::TempDir::create();
    if (!scratch) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const fs::path report = scratch->path() / "report.txt";
    const fs::path homes = scratch->path() / "homes";
    fs::create_directory(homes);
    long peak_kib = 0;
    std::uintmax_t report_size = 0;
    for (auto _ : state) {
        const std::optional<SuiteRun> run = run_suite(report, homes, output_bytes, reports);
        // The case fails by design: 101 is the suite's status for a failed run.
        if (!run || run->exit_status != 101) {
            state.SkipWithError("golden_vell did not run to a failed verdict (exit status 101)");
            return;
        }
        peak_kib = std::max(peak_kib, run->peak_rss_kib);
        report_size = fs::file_size(report);
        fs::remove(homes / "results.xml");
    }
    const double output_mib = static_cast<double>(output_bytes) / (1 << 20);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024;
    state.counters["peak_per_output"] = static_cast<double>(peak_kib) / 1024 / output_mib;
    state.counters["report_MiB"] = static_cast<double>(report_size) / (1 << 20);
    state.counters["write_s"] = seconds_to_write(scratch->path() / "plain.txt", report_size);
}
BENCHMARK(large_failing_output)
    ->ArgNames({"bytes", "reports"})
    ->ArgsProduct({{10'000'000, 100'000'000},
                   {static_cast<int>(Reports::Pretty), static_cast<int>(Reports::Json),
                    static_cast<int>(Reports::Junit), static_cast<int>(Reports::ResultsFile),
                    static_cast<int>(Reports::PrettyWithoutHint)}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
