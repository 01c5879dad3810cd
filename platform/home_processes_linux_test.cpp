#include "platform/home_processes.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.posix.internal.h"
#include "platform/process_testing.h"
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

// A process that detached from the one that started it (forked twice, a session of its own) and
// waits in `folder` until the pipe `release` has no writer left. Its starter is reaped here, so it
// is an orphan from then on; -1 when it could not get there.
pid_t detached_in(const std::filesystem::path& folder, const int (&release)[2]) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t starter = ::fork();
    if (starter == 0) {
        if (::fork() == 0) {
            ::setsid();
            ::close(release[1]);
            const pid_t self = ::getpid();
            char byte = 0;
            if (::chdir(folder.c_str()) != 0 || ::write(ready[1], &self, sizeof self) != sizeof self) {
                ::_exit(1);
            }
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::_exit(0);
    }
    // Its id comes once it is in the folder; end of file if it never gets there.
    ::close(ready[1]);
    int status = 0;
    pid_t id = -1;
    if (starter < 0 || ::waitpid(starter, &status, 0) != starter || ::read(ready[0], &id, sizeof id) != sizeof id) {
        id = -1;
    }
    ::close(ready[0]);
    return id;
}

bool is_running(int pinned) {
    pollfd ended{pinned, POLLIN, 0};
    return ::poll(&ended, 1, 0) == 0;
}

// The stranger detaches while this process adopts no orphans, so it passes out of this process's
// tree, as a user's shell that entered a home never was in it; the other detaches once this
// process adopts, as a daemon a tool leaves does.
TEST(HomeProcesses, OnlyWhatThisProcessStartedIsKilledThoughItDetached) {
    Result<TempDir> folder = TempDir::create();
    ASSERT_TRUE(folder);
    int release[2];
    ASSERT_EQ(::pipe(release), 0);

    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0), 0);
    const pid_t stranger = detached_in(folder.value().path(), release);
    ASSERT_GT(stranger, 0);
    const int pinned_stranger = static_cast<int>(::syscall(SYS_pidfd_open, stranger, 0));
    ASSERT_GE(pinned_stranger, 0);
    adopt_orphans_of_children();
    const pid_t daemon = detached_in(folder.value().path(), release);
    ASSERT_GT(daemon, 0);

    const std::vector<FoundProcess> killed = kill_processes_in(folder.value().path());
    const bool stranger_running = is_running(pinned_stranger);
    ::close(release[1]);
    ::close(release[0]);
    ::close(pinned_stranger);

    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed.front().id, daemon);
    EXPECT_TRUE(stranger_running);
    int status = 0;
    ASSERT_EQ(::waitpid(daemon, &status, 0), daemon);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// How a process holds the folder the census is given.
enum class HeldBy { variable, working_directory };

struct Spelling {
    const char* name;
    HeldBy held_by;
    // The folder's path as the census and the process are given it, from the folder's own path.
    std::string (*spell)(const std::filesystem::path& folder);
};

class FolderSpellings : public ::testing::TestWithParam<Spelling> {};

// The child waits in `control` until it is killed; -1 when it could not start. It has started once
// it made `control`/started: the spawn returns while the new program's variables may still be
// missing from what the system shows of it.
pid_t spawn_holding(const std::string& folder, HeldBy held_by, const std::filesystem::path& control) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions, held_by == HeldBy::variable ? control.c_str() : folder.c_str());
    std::string variable = "HOME=" + folder;
    std::vector<char*> environment;
    if (held_by == HeldBy::variable) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    std::string program = testing_support::kChild;
    std::string mode = "hold";
    std::string held = control.string();
    std::vector<char*> arguments{program.data(), mode.data(), held.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (!std::filesystem::exists(control / "started")) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return child;
}

// The runs are given the folder as the temporary directory spells it, which the variables they set
// start with; a working directory reads as the system resolves it.
TEST_P(FolderSpellings, AProcessHoldingTheFolderIsFoundHoweverItIsSpelled) {
    Result<TempDir> parent = TempDir::create();
    ASSERT_TRUE(parent);
    Result<TempDir> control = TempDir::create();
    ASSERT_TRUE(control);
    const std::filesystem::path folder = parent.value().path() / "home";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::filesystem::create_directory_symlink("home", parent.value().path() / "link");
    const std::string spelled = GetParam().spell(folder);
    const pid_t child = spawn_holding(spelled, GetParam().held_by, control.value().path());
    ASSERT_GT(child, 0);

    const std::vector<FoundProcess> killed = kill_processes_in(spelled);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed.front().id, child);
}

std::string through_a_dot(const std::filesystem::path& folder) {
    return (folder.parent_path() / "." / folder.filename()).string();
}
std::string with_a_doubled_separator(const std::filesystem::path& folder) {
    return folder.parent_path().string() + "//" + folder.filename().string();
}
std::string with_a_trailing_separator(const std::filesystem::path& folder) { return folder.string() + "/"; }
// The test makes "link", beside the folder, lead to it.
std::string through_a_symbolic_link(const std::filesystem::path& folder) {
    return (folder.parent_path() / "link").string();
}

INSTANTIATE_TEST_SUITE_P(
    HomeProcesses, FolderSpellings,
    ::testing::Values(
        Spelling{"VariableThroughADot", HeldBy::variable, through_a_dot},
        Spelling{"VariableWithADoubledSeparator", HeldBy::variable, with_a_doubled_separator},
        Spelling{"WorkingDirectoryWithATrailingSeparator", HeldBy::working_directory, with_a_trailing_separator},
        Spelling{"WorkingDirectoryThroughASymbolicLink", HeldBy::working_directory, through_a_symbolic_link}),
    [](const ::testing::TestParamInfo<Spelling>& spelling) { return std::string(spelling.param.name); });

TEST(HomeProcesses, TheRootAndAnEmptyPathAreNeverLookedIn) {
    EXPECT_TRUE(kill_processes_in("/").empty());
    EXPECT_TRUE(kill_processes_in("").empty());
}

}  // namespace
}  // namespace golden::platform
