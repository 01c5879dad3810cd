// End-to-end tests of the Windows build: golden_vell.exe ended while its tools still run. Each
// tool runs in a job object of its own that kills it when the job's last handle closes, and a run
// that ends early kills the jobs as it cleans up, so no tool outlives the suite however it ends.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "platform/testing.h"
#include "platform/testing_process.windows.h"

namespace golden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::entry_count;
using testing_support::HeldProcess;
using testing_support::ScopedVariable;

// One thread for each case, so that every case has its tool running at once. The tool of
// golden_unknown_cmd is the one called with the failing word.
const std::vector<std::string> kCases = {"golden_list_empty", "golden_setup", "golden_unknown_cmd"};
constexpr std::string_view kFailingWord = "foobar";
// For the suite to start its tools, and to end once told to: Wine starts processes slowly.
constexpr auto kPatience = 60s;
// After the suite has ended, how long its tools may take to be gone.
constexpr auto kToolsGoneWithin = 3s;

enum class Ending {
    Terminate,  // TerminateProcess from outside: only the jobs' kill on close is left to end the tools
    FailFast,   // golden_unknown_cmd fails and the run ends without waiting for the other cases
};

struct EarlyEnd {
    std::string label;
    Ending ending;
    std::vector<std::string> arguments;
};

void PrintTo(const EarlyEnd& end, std::ostream* out) { *out << end.label; }

std::vector<std::string> suite_arguments(const EarlyEnd& end) {
    std::vector<std::string> arguments = {"--exact"};
    arguments.insert(arguments.end(), kCases.begin(), kCases.end());
    arguments.insert(arguments.end(), {"--test-threads", std::to_string(kCases.size())});
    arguments.insert(arguments.end(), end.arguments.begin(), end.arguments.end());
    return arguments;
}

// Waits until every case's tool has recorded its id in `pids`, or the suite has ended, then holds
// the tools that did, so that their ids stay theirs while the test looks at them.
std::vector<HeldProcess> hold_recorded_tools(const HeldProcess& suite, const fs::path& pids) {
    for (const auto deadline = Clock::now() + kPatience;
         entry_count(pids) < kCases.size() && Clock::now() < deadline;) {
        if (suite.exit_code_within(10ms)) {
            break;
        }
    }
    std::vector<HeldProcess> tools;
    for (const fs::directory_entry& entry : fs::directory_iterator(pids)) {
        platform::Result<HeldProcess> tool = HeldProcess::open(std::stoll(entry.path().filename().string()));
        if (!tool) {
            ADD_FAILURE() << "cannot hold tool " << entry.path().filename() << ": " << tool.error().diagnostic();
            continue;
        }
        tools.push_back(std::move(tool).value());
    }
    return tools;
}

std::string text_of(const fs::path& file) {
    platform::Result<std::string> text = platform::read_file(file);
    return text ? text.value() : "(unreadable: " + text.error().diagnostic() + ")";
}

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A scratch folder for the lingering tool's ids, its go-ahead and the suite's output, the homes in
// a directory of the test's own (the suite inherits the environment), and the tool set to fail at
// the run whose first argument is `failing_word`.
struct LingeringToolRun {
    explicit LingeringToolRun(const std::string& failing_word)
        : failing_word_variable("LINGERING_TOOL_FAIL_ON", failing_word) {
        fs::create_directory(pids);
    }

    const platform::TempDir scratch = platform::TempDir::create().value();
    const fs::path pids = scratch.path() / "pids";
    const fs::path go_ahead = scratch.path() / "go-ahead";
    const fs::path output = scratch.path() / "output";
    const testing_support::ScopedTemporaryDirectory homes;
    const ScopedVariable tool{"VELL_BINARY", LINGERING_TOOL_PATH};
    const ScopedVariable pid_directory{"LINGERING_TOOL_PID_DIR", pids.string()};
    const ScopedVariable go_ahead_path{"LINGERING_TOOL_GO_AHEAD", go_ahead.string()};
    const ScopedVariable failing_word_variable;
};

class EndedSuite : public ::testing::TestWithParam<EarlyEnd> {};

TEST_P(EndedSuite, LeavesNoRunningTool) {
    const EarlyEnd& end = GetParam();
    const LingeringToolRun run{std::string(kFailingWord)};
    const ScopedVariable unstable("GOLDEN_UNSTABLE", "1");

    platform::Result<HeldProcess> suite = HeldProcess::start(GOLDEN_VELL_PATH, suite_arguments(end), run.output);
    ASSERT_TRUE(suite) << "cannot start " << GOLDEN_VELL_PATH << ": " << suite.error().diagnostic();
    const std::vector<HeldProcess> tools = hold_recorded_tools(*suite, run.pids);
    ASSERT_EQ(tools.size(), kCases.size()) << text_of(run.output);
    ASSERT_EQ(entry_count(run.homes.path()), kCases.size()) << "each case has its home here";

    if (end.ending == Ending::Terminate) {
        suite->terminate();
    } else {
        ASSERT_TRUE(platform::write_file(run.go_ahead, ""));
    }
    const std::optional<int> status = suite->exit_code_within(kPatience);
    ASSERT_TRUE(status) << "the suite is still running\n" << text_of(run.output);
    if (end.ending == Ending::FailFast) {
        EXPECT_EQ(*status, 101) << text_of(run.output);
    }

    const auto deadline = Clock::now() + kToolsGoneWithin;
    for (const HeldProcess& running : tools) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        EXPECT_TRUE(running.exit_code_within(std::max(left, 0ms))) << "a tool outlived the suite";
    }
    // A suite ended by TerminateProcess runs nothing more, so nothing can remove its homes then:
    // they go with this test's directory.
    if (end.ending != Ending::Terminate) {
        EXPECT_TRUE(fs::is_empty(run.homes.path())) << "homes outlived the suite";
    }
}

// The system sends no logoff or shutdown event to the console handler of a process that has
// loaded user32, as shell32 would, so the suite must keep clear of both.
TEST(RunningSuite, LoadsNoWindowingLibrary) {
    const LingeringToolRun run{"list"};

    platform::Result<HeldProcess> suite =
        HeldProcess::start(GOLDEN_VELL_PATH, {"--exact", "golden_list_empty"}, run.output);
    ASSERT_TRUE(suite) << "cannot start " << GOLDEN_VELL_PATH << ": " << suite.error().diagnostic();
    // Once its tool runs, the suite has loaded all it loads for a case.
    for (const auto deadline = Clock::now() + kPatience; entry_count(run.pids) == 0 && Clock::now() < deadline;) {
        ASSERT_FALSE(suite->exit_code_within(10ms)) << text_of(run.output);
    }
    ASSERT_EQ(entry_count(run.pids), 1u) << text_of(run.output);
    const platform::Result<std::vector<std::string>> modules = suite->module_names();
    ASSERT_TRUE(modules) << modules.error().diagnostic();
    EXPECT_NE(std::find_if(modules->begin(), modules->end(),
                           [](const std::string& name) { return lower_case(name) == "kernel32.dll"; }),
              modules->end())
        << "the modules are not listed";
    for (const std::string& name : *modules) {
        EXPECT_NE(lower_case(name), "user32.dll");
        EXPECT_NE(lower_case(name), "shell32.dll");
    }

    ASSERT_TRUE(platform::write_file(run.go_ahead, ""));
    const std::optional<int> status = suite->exit_code_within(kPatience);
    ASSERT_TRUE(status) << "the suite is still running\n" << text_of(run.output);
    EXPECT_EQ(*status, 101) << text_of(run.output);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndedSuite,
    ::testing::Values(EarlyEnd{"Terminate", Ending::Terminate, {}},
                      EarlyEnd{"FailFast", Ending::FailFast, {"--fail-fast", "-Z", "unstable-options"}}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace golden
