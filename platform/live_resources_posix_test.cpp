#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/live_resources.h"
#include "platform/temp_dir.h"

extern char** environ;

namespace golden::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `sleep 100`, leading a process group of its own when asked; the test reaps it.
pid_t start_sleeper(bool own_group) {
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    if (own_group) {
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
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

TEST(LiveResourceRegisterPosixTest, CleanUpKillsRegisteredToolsAndIsBoundedWhenNoOwnerAnswers) {
    const TempDir parent = TempDir::create().value();
    const fs::path home = parent.path() / "home";
    const pid_t grouped = start_sleeper(true);
    const pid_t plain = start_sleeper(false);
    LiveResourceRegister live;
    live.start_tool([=] { return std::optional<LiveTool>(LiveTool{grouped, true}); });
    live.start_tool([=] { return std::optional<LiveTool>(LiveTool{plain, false}); });
    live.make_home(home, [&] { return fs::create_directory(home); });

    // Nobody takes the tools off the register, as an owner stuck on a pipe would not: the
    // clean-up stops waiting for them and still removes the home.
    const auto start = std::chrono::steady_clock::now();
    live.clean_up(500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the clean-up outlasted its bound";
    EXPECT_FALSE(fs::exists(home));
    for (const pid_t child : {grouped, plain}) {
        const int status = reaped_status(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
}

TEST(LiveResourceRegisterPosixTest, SignalsArePassedOnToToolGroupsOnly) {
    const pid_t grouped = start_sleeper(true);
    const pid_t plain = start_sleeper(false);
    LiveResourceRegister live;
    live.start_tool([=] { return std::optional<LiveTool>(LiveTool{grouped, true}); });
    live.start_tool([=] { return std::optional<LiveTool>(LiveTool{plain, false}); });

    live.forward_signal_to_tool_groups(SIGTERM);
    const int status = reaped_status(grouped);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(live.remove_tool(LiveTool{grouped, true}));

    int plain_status = 0;
    EXPECT_EQ(::waitpid(plain, &plain_status, WNOHANG), 0) << "a tool in this process's group was signalled";
    ::kill(plain, SIGKILL);
    reaped_status(plain);
    EXPECT_TRUE(live.remove_tool(LiveTool{plain, false}));
}

}  // namespace
}  // namespace golden::platform
