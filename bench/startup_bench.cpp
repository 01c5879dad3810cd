// Start-up cost of the suite: `golden_vell --list` against /bin/true, the cheapest program there is,
// started alternately in one loop so that both see the same machine load. The counters are the mean
// wall time of one start of each (standard output to /dev/null, waited for) and `ratio`, the
// suite's over /bin/true's; linked with its runtimes inside, the suite aims at a ratio of 1.5 or less.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts `arguments` (the program first) with standard output on /dev/null and waits for it;
// returns the wall time taken, or nothing when the program could not start or did not exit 0.
std::optional<Clock::duration> timed_start(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    const bool exited = spawned == 0 && ::waitpid(child, &status, 0) == child;
    const Clock::duration taken = Clock::now() - start;

    ::posix_spawn_file_actions_destroy(&actions);
    if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return taken;
}

double mean_microseconds(Clock::duration total, benchmark::IterationCount count) {
    return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(count);
}

void golden_vell_list_against_true(benchmark::State& state) {
    Clock::duration true_total{};
    Clock::duration list_total{};
    for (auto _ : state) {
        const auto true_taken = timed_start({"/bin/true"});
        const auto list_taken = timed_start({GOLDEN_VELL_PATH, "--list"});
        if (!true_taken || !list_taken) {
            state.SkipWithError("/bin/true or golden_vell --list did not run and exit 0");
            break;
        }
        true_total += *true_taken;
        list_total += *list_taken;
    }
    if (state.iterations() == 0 || true_total == Clock::duration::zero()) {
        return;
    }
    state.counters["true_us"] = mean_microseconds(true_total, state.iterations());
    state.counters["list_us"] = mean_microseconds(list_total, state.iterations());
    state.counters["ratio"] = std::chrono::duration<double>(list_total) / std::chrono::duration<double>(true_total);
}
BENCHMARK(golden_vell_list_against_true)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
