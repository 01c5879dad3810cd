#include "platform/home_processes.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "platform/temp_dir.h"

namespace golden::platform {
namespace {

// A child of the test that waits in `folder` until it is killed; its parent reaps it.
pid_t wait_in(const std::filesystem::path& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(1);
        }
        for (;;) {
            ::pause();
        }
    }
    return child;
}

// The child reports nothing back: the census may look before it has moved to the folder, so it is
// taken until the child is found.
TEST(HomeProcesses, AProcessWorkingInTheFolderIsKilledAndNamed) {
    Result<TempDir> folder = TempDir::create();
    ASSERT_TRUE(folder);
    Result<TempDir> other = TempDir::create();
    ASSERT_TRUE(other);
    const pid_t child = wait_in(folder.value().path());
    ASSERT_GT(child, 0);

    EXPECT_TRUE(kill_processes_in(other.value().path()).empty());
    std::vector<FoundProcess> killed;
    while (killed.empty()) {
        killed = kill_processes_in(folder.value().path());
        int status = 0;
        if (killed.empty() && ::waitpid(child, &status, WNOHANG) == child) {
            FAIL() << "the child ended before it was found";
        }
    }
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed.front().id, child);
    EXPECT_FALSE(killed.front().command_line.empty());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(HomeProcesses, TheRootAndAnEmptyPathAreNeverLookedIn) {
    EXPECT_TRUE(kill_processes_in("/").empty());
    EXPECT_TRUE(kill_processes_in("").empty());
}

}  // namespace
}  // namespace golden::platform
