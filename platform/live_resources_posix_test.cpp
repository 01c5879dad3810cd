/*
 * Checks the register against real child processes: what a clean-up or a forwarded signal does is
 * read from each child's wait status. Each test spawns sleepers that lead their own process
 * groups, hands them to start_tool as an owner would, and reaps them itself. The sleepers run for
 * 100 seconds, so a signal that failed to arrive would show up as a long wait and a wrong status.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/live_resources.h"
#include "platform/temp_dir.h"

extern char** environ;

namespace golden::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `sleep 100` leading a process group of its own, as every tool does; the test reaps it.
pid_t start_sleeper() {
    // Group 0 asks for a new group whose id is the child's own pid, which is what lets a signal
    // sent to the negated pid reach it. The flag is needed too: without it the group setting is
    // ignored.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // The argument list takes non-const pointers, so these strings must outlive the spawn call.
    std::string program = "sleep";
    std::string seconds = "100";
    std::vector<char*> arguments{program.data(), seconds.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, "sleep", nullptr, &attributes, arguments.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(spawned, 0);
    return child;
}

int reaped_status(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

// The signal number has meaning only if the child was ended by a signal, so that is tested first.
bool killed_by(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

TEST(LiveResourceRegisterPosixTest, CleanUpKillsRegisteredToolsAndIsBoundedWhenNoOwnerAnswers) {
    const TempDir parent = TempDir::create().value();
    const fs::path home = parent.path() / "home";
    const pid_t first = start_sleeper();
    const pid_t second = start_sleeper();
    LiveResourceRegister live;
    live.start_tool([=] { return std::optional<LiveTool>(LiveTool{first}); });
    live.start_tool([=] { return std::optional<LiveTool>(LiveTool{second}); });
    live.create_path(home, [&] { return fs::create_directory(home); });

    // Nobody takes the tools off the register, as an owner stuck on a pipe would not: the
    // clean-up stops waiting for them and still removes the home.
    const auto start = std::chrono::steady_clock::now();
    // Of the 500 ms, the wait for owners takes 40 percent, 200 ms, which leaves the rest for the
    // removal.
    live.clean_up(500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the clean-up outlasted its bound";
    EXPECT_FALSE(fs::exists(home));
    for (const pid_t child : {first, second}) {
        // The killed children stay unreaped until here, so their pids cannot have been reused.
        const int status = reaped_status(child);
        EXPECT_TRUE(killed_by(status, SIGKILL)) << status;
    }
}

TEST(LiveResourceRegisterPosixTest, SignalsArePassedOnToTheToolGroups) {
    const pid_t tool = start_sleeper();
    LiveResourceRegister live;
    live.start_tool([=] { return std::optional<LiveTool>(LiveTool{tool}); });

    live.forward_signal_to_tool_groups(SIGTERM);
    const int status = reaped_status(tool);
    EXPECT_TRUE(killed_by(status, SIGTERM)) << status;
    // True because no clean-up has begun on this register.
    EXPECT_TRUE(live.remove_tool(LiveTool{tool}));
}

TEST(LiveResourceRegisterPosixTest, ToolStartedWhileTheCleanUpBeginsIsKilled) {
    // The starter is held for good once it sees the clean-up: it runs on a thread left behind.
    auto live = std::make_shared<LiveResourceRegister>();
    // The promises are shared because the detached thread keeps its copies after the test returns.
    auto entered = std::make_shared<std::promise<void>>();
    auto go_ahead = std::make_shared<std::promise<void>>();
    auto started = std::make_shared<std::promise<pid_t>>();
    std::future<pid_t> tool = started->get_future();
    std::thread([live, entered, go_ahead, started] {
        live->start_tool([&] {
            // From here the starter counts as a maker under way, though no tool is registered yet.
            entered->set_value();
            go_ahead->get_future().wait();
            const pid_t child = start_sleeper();
            started->set_value(child);
            return std::optional<LiveTool>(LiveTool{child});
        });
    }).detach();
    entered->get_future().wait();

    auto clean_up = std::async(std::launch::async, [live] { live->clean_up(2s); });
    // With no tool registered, it is the count of makers that holds the clean-up back.
    EXPECT_EQ(clean_up.wait_for(300ms), std::future_status::timeout) << "the clean-up did not wait for the start";
    go_ahead->set_value();
    // The pid arrives before start_tool has seen the tool; the kill comes once the callback
    // returns and the register is found closed.
    const int status = reaped_status(tool.get());
    EXPECT_TRUE(killed_by(status, SIGKILL)) << status;
    clean_up.wait();
}

}  // namespace
}  // namespace golden::platform
