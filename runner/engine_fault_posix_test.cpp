// The engine against faults of the cases it runs, watched through /proc: a tool that never exits
// while other workers go on, a fail-fast stop that leaves such a tool running, and hundreds of
// cases each running a tool, which must leave no descriptor, thread, temporary directory or child
// process behind.

#include "runner/engine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "platform/testing.h"

namespace golden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An upper bound for what should happen at once, generous for a loaded machine.
constexpr auto kPatience = 20s;

// ---- What the process holds ---------------------------------------------------------------------

using testing_support::entry_count;

// Empty when the file cannot be read, as happens to a file under /proc whose process ends while it
// is read (the stream's buffer then throws).
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

struct Child {
    pid_t pid = 0;
    std::string command_line;  // arguments separated by blanks
    char state = '?';          // Z for a zombie
};

// This process's children, running or not yet reaped.
std::vector<Child> children() {
    std::vector<Child> found;
    const pid_t self = ::getpid();
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = file_text(it->path() / "stat");
        const std::size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(name_end + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == self) {
            std::string command_line = file_text(it->path() / "cmdline");
            std::replace(command_line.begin(), command_line.end(), '\0', ' ');
            found.push_back({std::stoi(name), command_line, state});
        }
    }
    return found;
}

std::string describe_children() {
    std::string text;
    for (const Child& child : children()) {
        text += std::to_string(child.pid) + ": " + child.command_line + "(" + child.state + "); ";
    }
    return text;
}

struct Holdings {
    std::size_t descriptors = 0;
    std::size_t threads = 0;
    std::size_t temporary_entries = 0;
    std::string child_processes;
    friend bool operator==(const Holdings&, const Holdings&) = default;
};

void PrintTo(const Holdings& h, std::ostream* out) {
    *out << "{descriptors " << h.descriptors << ", threads " << h.threads << ", temporary entries "
         << h.temporary_entries << ", children '" << h.child_processes << "'}";
}

// A joined thread can still be listed in /proc/self/task for a moment: the kernel wakes the
// joiner before it takes the thread off the list, and on a busy machine that moment grows. Waits
// until the thread `id` is off the list.
void wait_until_unlisted(pid_t id) {
    const fs::path entry = "/proc/self/task/" + std::to_string(id);
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         fs::exists(entry) && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(1ms);
    }
}

// Threads that a runtime starts once, with the first thread of the process (a sanitizer's
// background thread), exist before the first count, so that counts compare like with like.
std::size_t thread_count() {
    pid_t started = 0;
    std::thread([&started] { started = ::gettid(); }).join();
    wait_until_unlisted(started);
    return entry_count("/proc/self/task");
}

Holdings holdings() {
    const std::size_t threads = thread_count();
    return {entry_count("/proc/self/fd"), threads, entry_count(fs::temp_directory_path()), describe_children()};
}

// What the process holds once it is back to `expected`, or, should it never be, after the patience
// is spent: the workers of a run are joined, but may still be listed for a moment.
Holdings holdings_settled_to(const Holdings& expected) {
    Holdings now = holdings();
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         now != expected && std::chrono::steady_clock::now() < deadline; now = holdings()) {
        std::this_thread::sleep_for(1ms);
    }
    return now;
}

// ---- Cases that run tools -----------------------------------------------------------------------

TestEntry make_entry(std::string name, TestBody body) {
    TestEntry entry;
    entry.name = std::move(name);
    entry.source_file = "runner/engine_fault_cases.cpp";
    entry.start_line = 1;
    entry.start_col = 1;
    entry.body = std::move(body);
    return entry;
}

// The shape of a golden case: a fresh home with a settings file, one tool run in it, one check.
std::optional<std::string> run_tool_in_a_home(const std::string& program) {
    platform::Result<platform::TempDir> home = platform::TempDir::create();
    if (!home) {
        return "no home: " + home.error().diagnostic();
    }
    if (auto written = platform::write_file(home.value().path() / "settings.json", "{}"); !written) {
        return "no settings: " + written.error().diagnostic();
    }
    platform::Result<platform::ProcessOutput> run =
        platform::run_process({program, {}, {{"HOME", home.value().path().string()}}});
    if (!run) {
        return "tool did not run: " + run.error().diagnostic();
    }
    if (run.value().exit_code != 0) {
        return "tool exit code " + std::to_string(run.value().exit_code);
    }
    return std::nullopt;
}

// The tool that never exits: found among this process's children by its command line.
const std::string kNeverExitingCommandLine = "sleep 86399 ";

TestBody runs_a_tool_that_never_exits(std::shared_ptr<std::optional<int>> exit_code = nullptr) {
    return [exit_code]() -> std::optional<std::string> {
        platform::Result<platform::ProcessOutput> run = platform::run_process({"sleep", {"86399"}, {}});
        if (exit_code && run) {
            *exit_code = run.value().exit_code;
        }
        return std::nullopt;
    };
}

// Ends the never-exiting tool; false when it was not found running.
bool end_never_exiting_tool() {
    for (const Child& child : children()) {
        if (child.command_line == kNeverExitingCommandLine && child.state != 'Z') {
            return ::kill(child.pid, SIGKILL) == 0;
        }
    }
    return false;
}

// Records the events; the engine runs on another thread while the test watches.
class WatchedReport final : public RunReport {
public:
    platform::Status run_started(const RunStarted& event) override {
        return record("run_started " + std::to_string(event.test_count));
    }
    platform::Status test_started(const TestStarted& event) override { return record("started " + event.entry.name); }
    platform::Status test_long_running(const TestLongRunning& event) override {
        return record("long " + event.entry.name);
    }
    platform::Status test_finished(const TestFinished& event) override {
        return record("finished " + event.entry.name + (event.outcome.is_failure() ? " failed" : " ok"));
    }
    platform::Status run_finished(const RunFinished& event) override {
        passed = event.summary.passed;
        failed = event.summary.failed;
        return record("run_finished");
    }

    std::size_t count(const std::string& event) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    bool wait_for(const std::vector<std::string>& wanted) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] {
            return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& event) {
                return std::find(events_.begin(), events_.end(), event) != events_.end();
            });
        });
    }

    std::size_t passed = 0;
    std::size_t failed = 0;

private:
    platform::Status record(std::string event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
        return {};
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

class EngineFault : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(describe_children(), "") << "child processes outlived the test"; }

    testing_support::ScopedTemporaryDirectory temporary_;
};

TEST_F(EngineFault, ToolThatNeverExitsGetsOneNoticeWhileTheOtherCasesFinish) {
    std::vector<TestEntry> entries{make_entry("hangs", runs_a_tool_that_never_exits())};
    std::vector<std::string> quick_finishes;
    for (const std::string name : {"quick_1", "quick_2", "quick_3", "quick_4", "quick_5"}) {
        entries.push_back(make_entry(name, [] { return run_tool_in_a_home("true"); }));
        quick_finishes.push_back("finished " + name + " ok");
    }
    WatchedReport report;
    const EngineSettings settings{100ms};
    std::optional<platform::Result<RunSummary>> summary;
    std::thread engine([&] { summary = execute_run_with_report(RunOptions{}, entries, report, 3, settings); });

    std::vector<std::string> wanted = quick_finishes;
    wanted.push_back("long hangs");
    const bool seen = report.wait_for(wanted);
    // Many more intervals go by: still the one notice.
    std::this_thread::sleep_for(600ms);
    const std::size_t notices = report.count("long hangs");
    const std::size_t finishes_while_hanging = report.count("finished hangs ok");
    const bool ended = end_never_exiting_tool();
    engine.join();

    EXPECT_TRUE(seen) << ::testing::PrintToString(report.events());
    EXPECT_EQ(notices, 1u);
    EXPECT_EQ(finishes_while_hanging, 0u);
    EXPECT_TRUE(ended) << "the tool was not running: " << describe_children();
    ASSERT_TRUE(summary && summary->ok());
    EXPECT_TRUE(summary->value().verdict());
    EXPECT_EQ(summary->value().passed, 6u);
    const std::vector<std::string> events = report.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "finished hangs ok");
    EXPECT_EQ(report.passed, 6u);
    EXPECT_EQ(report.count("long hangs"), 1u);
}

TEST_F(EngineFault, FailFastStopReturnsWhileAToolIsStillRunningAndLeavesNoZombie) {
    const std::size_t threads_before = thread_count();
    auto exit_code = std::make_shared<std::optional<int>>();
    auto worker_ended = std::make_shared<std::latch>(1);
    golden::TestBody hangs = [exit_code, worker_ended] {
        auto result = runs_a_tool_that_never_exits(exit_code)();
        worker_ended->count_down();
        return result;
    };
    golden::TestBody fails_after_the_tool_started = [] {
        for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
            for (const Child& child : children()) {
                if (child.command_line == kNeverExitingCommandLine) {
                    return std::optional<std::string>("failed on purpose");
                }
            }
        }
        return std::optional<std::string>("the tool never started");
    };
    RunOptions options;
    options.fail_fast = true;
    WatchedReport report;
    const std::vector<TestEntry> entries{make_entry("hangs", hangs), make_entry("fails", fails_after_the_tool_started)};
    auto run = std::async(std::launch::async, [&] { return execute_run_with_report(options, entries, report, 2); });
    const bool returned = run.wait_for(kPatience) == std::future_status::ready;
    if (!returned) {
        end_never_exiting_tool();
    }
    auto summary = run.get();

    ASSERT_TRUE(returned) << "the run waited for the tool in flight";
    ASSERT_TRUE(summary.ok());
    EXPECT_FALSE(summary->verdict());
    EXPECT_EQ(summary->failed, 1u);
    EXPECT_EQ(report.events(), (std::vector<std::string>{"run_started 2", "started hangs", "started fails",
                                                         "finished fails failed", "run_finished"}));
    // The stop left the tool running; once it is ended, its detached worker reaps it.
    EXPECT_TRUE(end_never_exiting_tool()) << describe_children();
    worker_ended->wait();
    EXPECT_EQ(*exit_code, -1);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (entry_count("/proc/self/task") != threads_before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(entry_count("/proc/self/task"), threads_before) << "the detached worker did not end";
    // TearDown: no child, running or zombie, is left.
}

// ---- Scale --------------------------------------------------------------------------------------

class ManyToolRuns : public EngineFault, public ::testing::WithParamInterface<std::size_t> {};

// Hundreds of cases, each with its home and its tool run, in one process: one leaked descriptor,
// thread, directory or child per case would show. Ten thousand are a run of bench_scale
// (scale/tool_runs), too long for a test on a busy machine.
TEST_P(ManyToolRuns, LeaveNoDescriptorThreadDirectoryOrChildBehind) {
    constexpr std::size_t kCases = 250;
    std::vector<TestEntry> entries;
    for (std::size_t i = 0; i < kCases; ++i) {
        entries.push_back(make_entry("case_" + std::to_string(i), [] { return run_tool_in_a_home("true"); }));
    }
    WatchedReport report;
    const Holdings before = holdings();
    auto summary = execute_run_with_report(RunOptions{}, entries, report, GetParam());
    const Holdings after = holdings_settled_to(before);

    ASSERT_TRUE(summary.ok());
    EXPECT_TRUE(summary->verdict());
    EXPECT_EQ(summary->passed, kCases);
    EXPECT_EQ(report.passed, kCases);
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Workers, ManyToolRuns, ::testing::Values(1, 4),
                         [](const auto& info) { return std::to_string(info.param) + "_workers"; });

}  // namespace
}  // namespace golden
