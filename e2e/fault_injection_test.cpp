// Faults from outside the suite, end to end: a tool that never exits or leaves a process behind
// holding its output, standard output that cannot be written, a log file or temporary directory
// that fails, homes that resist removal.
//
// Each test starts the suite in a process group of its own, with this process as the subreaper of
// everything the suite starts: a tool that outlives the suite comes back here, so the test can
// kill the suite's group and each tool's own group, reap them, and check that no process of the run,
// running or zombie, is left.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/live_resources.h"
#include "platform/temp_dir.h"
#include "platform/testing.h"
#include "platform/testing_full_device.h"

extern char** environ;

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::entry_count;
using Clock = std::chrono::steady_clock;

// An upper bound for what should happen at once, generous for a loaded machine.
constexpr auto kPatience = 20s;

// golden_cleanup_session_empty is first of the nine known cases in list order, so a run of them
// always starts it among the first.
constexpr std::string_view kHangingCase = "golden_cleanup_session_empty";
constexpr std::string_view kHangingWord = "cleanup-session";

std::string io_error_line(std::string_view error) {
    return "error: io error when listing tests: " + std::string(error) + "\n";
}

// ---- Processes ----------------------------------------------------------------------------------

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
};

// Every process on the machine, from /proc/{pid}/stat: "pid (name) state ppid pgrp ...", where the
// name may itself hold blanks and parentheses.
std::vector<ProcessInfo> all_processes() {
    std::vector<ProcessInfo> processes;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat;
        try {
            stat = read_bytes(it->path() / "stat");
        } catch (const std::ios_base::failure&) {
            continue;  // the process ended while its file was read
        }
        const std::size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) {
            continue;  // gone meanwhile
        }
        ProcessInfo info;
        info.pid = std::stoi(name);
        std::istringstream rest(stat.substr(name_end + 1));
        rest >> info.state >> info.parent >> info.group;
        processes.push_back(info);
    }
    return processes;
}

std::vector<ProcessInfo> processes_where(const std::function<bool(const ProcessInfo&)>& wanted) {
    std::vector<ProcessInfo> found = all_processes();
    std::erase_if(found, [&](const ProcessInfo& info) { return !wanted(info); });
    return found;
}

std::vector<ProcessInfo> children_of_this_process() {
    const pid_t self = ::getpid();
    return processes_where([self](const ProcessInfo& info) { return info.parent == self; });
}

std::vector<ProcessInfo> members_of_group(pid_t group) {
    return processes_where([group](const ProcessInfo& info) { return info.group == group; });
}

std::string describe(const std::vector<ProcessInfo>& processes) {
    std::string text;
    for (const ProcessInfo& info : processes) {
        text += std::to_string(info.pid) + " (" + info.state + ", parent " + std::to_string(info.parent) + ") ";
    }
    return text;
}

// The inherited environment without the variables that steer the suite or the fake tool, then
// `extra` on top.
std::vector<std::string> suite_environment(const Environment& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view assignment(*entry);
        const std::string_view name = assignment.substr(0, assignment.find('='));
        const bool replaced =
            std::any_of(extra.begin(), extra.end(), [&](const auto& variable) { return variable.first == name; });
        if (!is_behaviour_variable(name) && !replaced) {
            entries.emplace_back(assignment);
        }
    }
    for (const auto& [name, value] : extra) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Where the suite's standard output goes.
enum class Output {
    File,           // a file, read back by the test
    Closed,         // no descriptor at all (>&-)
    Full,           // a full device of the test's own
    BrokenPipe,     // a pipe whose reading end is already closed
    FirstLineOnly,  // a pipe that the test reads up to the first line feed and then closes (| head -1)
};

struct Launch {
    std::string program = GOLDEN_VELL_E2E_PATH;
    std::vector<std::string> arguments;
    Environment environment;
    Output output = Output::File;
    // Leaves descriptor 9 open in the suite, without close-on-exec, as a careless parent would.
    bool stray_descriptor = false;
    // As root, starts the suite without any capability, so that permissions bind it as they bind
    // an ordinary user.
    bool without_privileges = false;
    // Starts the suite through nohup, with hang-ups ignored.
    bool under_nohup = false;
    // The largest file the suite may write, in bytes (RLIMIT_FSIZE).
    std::optional<rlim_t> file_size_limit = std::nullopt;
    // Starts the suite as the leader of a session of its own whose controlling terminal is a
    // pseudo-terminal that the test types on, as a user would at a shell.
    bool on_terminal = false;
};

constexpr int kStrayDescriptorNumber = 9;

// One run of the suite in a process group of its own. Whatever is left of the run is killed and
// reaped when the object goes.
class SuiteProcess {
public:
    SuiteProcess(const Launch& launch, const fs::path& scratch, const fs::path& full_device)
        : stdout_path_(scratch / "stdout"), stderr_path_(scratch / "stderr") {
        std::vector<std::string> argument_texts;
        if (launch.without_privileges && ::geteuid() == 0) {
            argument_texts = {"setpriv", "--inh-caps=-all", "--bounding-set=-all", "--"};
        }
        if (launch.under_nohup) {
            argument_texts.push_back("nohup");
        }
        argument_texts.push_back(launch.program);
        argument_texts.insert(argument_texts.end(), launch.arguments.begin(), launch.arguments.end());
        std::vector<std::string> environment_texts = suite_environment(launch.environment);
        std::vector<char*> arguments = pointers_to(argument_texts);
        std::vector<char*> environment = pointers_to(environment_texts);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
        std::string terminal_device;
        if (launch.on_terminal) {
            terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0) {
                throw std::runtime_error("no pseudo-terminal");
            }
            terminal_device = ::ptsname(terminal_);
            // Opened by the new session's leader without O_NOCTTY, it becomes the session's
            // controlling terminal, with the suite's group in the foreground.
            ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal_device.c_str(), O_RDWR, 0);
        } else {
            ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                           0644);
        int pipe_ends[2] = {-1, -1};
        switch (launch.output) {
            case Output::File:
                ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path_.c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
                break;
            case Output::Closed:
                ::posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
                break;
            case Output::Full:
                ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, full_device.c_str(), O_WRONLY, 0);
                break;
            case Output::BrokenPipe:
            case Output::FirstLineOnly:
                if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
                    throw std::runtime_error("no pipe");
                }
                ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
                // Closed before the suite starts: once started, it may write before this process
                // gets to close the reading end, and the pipe would not be broken yet.
                if (launch.output == Output::BrokenPipe) {
                    ::close(pipe_ends[0]);
                    pipe_ends[0] = -1;
                }
                break;
        }
        int stray = -1;
        if (launch.stray_descriptor) {
            stray = ::open((scratch / "stray").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ::posix_spawn_file_actions_adddup2(&actions, stray, kStrayDescriptorNumber);
        }
        sigset_t none;
        sigset_t defaults;
        ::sigemptyset(&none);
        ::sigemptyset(&defaults);
        for (const int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
            ::sigaddset(&defaults, number);
        }
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        // A new session is a new process group too.
        const short group_flag = launch.on_terminal ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setflags(&attributes,
                                   static_cast<short>(group_flag | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
        // Set around the spawn alone: the suite keeps it, this process gets its own back.
        rlimit own_file_size{};
        ::getrlimit(RLIMIT_FSIZE, &own_file_size);
        if (launch.file_size_limit) {
            const rlimit limited{*launch.file_size_limit, own_file_size.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        const int spawned =
            ::posix_spawnp(&pid_, arguments[0], &actions, &attributes, arguments.data(), environment.data());
        ::setrlimit(RLIMIT_FSIZE, &own_file_size);
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        if (stray >= 0) {
            ::close(stray);
        }
        if (pipe_ends[1] >= 0) {
            ::close(pipe_ends[1]);
        }
        if (launch.output == Output::FirstLineOnly) {
            first_line_reader_ = pipe_ends[0];
        } else if (pipe_ends[0] >= 0) {
            ::close(pipe_ends[0]);
        }
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + launch.program + ": " + std::to_string(spawned));
        }
    }

    ~SuiteProcess() {
        end_group();
        if (first_line_reader_ >= 0) {
            ::close(first_line_reader_);
        }
        if (terminal_ >= 0) {
            ::close(terminal_);
        }
    }

    SuiteProcess(const SuiteProcess&) = delete;
    SuiteProcess& operator=(const SuiteProcess&) = delete;

    pid_t group() const { return pid_; }
    std::string standard_output() const { return read_bytes(stdout_path_); }
    std::string standard_error() const { return read_bytes(stderr_path_); }

    // Waits until standard output satisfies `ready`; false when the suite ended or time ran out first.
    bool wait_for_output(const std::function<bool(const std::string&)>& ready) {
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;) {
            if (ready(standard_output())) {
                return true;
            }
            if (wait_for_exit(0ms)) {
                return ready(standard_output());
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The suite's wait status once it has ended; nothing if it is still running after `limit`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = kPatience) {
        const auto deadline = Clock::now() + limit;
        while (!status_) {
            int status = 0;
            const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
            if (waited == pid_) {
                status_ = status;
            } else if (waited < 0 && errno != EINTR) {
                throw std::runtime_error("cannot wait for the suite");
            } else if (Clock::now() >= deadline) {
                return std::nullopt;
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        return status_;
    }

    // Reads up to and including the first line feed, then closes the pipe, as `head -1` does.
    std::string read_first_line_and_close() {
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos && ::read(first_line_reader_, &c, 1) == 1) {
            line += c;
        }
        ::close(first_line_reader_);
        first_line_reader_ = -1;
        return line;
    }

    void signal(int number) const { ::kill(pid_, number); }
    // Types `key` on the suite's terminal (Launch::on_terminal).
    void type(char key) const { ASSERT_EQ(::write(terminal_, &key, 1), 1); }
    void signal_group(int number) const { ::kill(-pid_, number); }

    // Kills what is left of the run and reaps it: the suite's group, the suite first, whose exit
    // hands its children to this process, then each of them in turn, until none of this process's
    // children is in the group; then the tools that outlived the suite (killed outright, it cleans
    // up nothing), each with the group it leads, until this process has no child left.
    void end_group() {
        if (pid_ < 0) {
            return;
        }
        ::kill(-pid_, SIGKILL);
        if (!status_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = status;
        }
        int status = 0;
        while (::waitpid(-pid_, &status, 0) > 0 || errno == EINTR) {
        }
        for (std::vector<ProcessInfo> left = children_of_this_process(); !left.empty();
             left = children_of_this_process()) {
            for (const ProcessInfo& process : left) {
                if (process.group != ::getpgrp()) {
                    ::kill(-process.group, SIGKILL);
                }
                ::kill(process.pid, SIGKILL);
                ::waitpid(process.pid, nullptr, 0);
            }
        }
    }

private:
    fs::path stdout_path_;
    fs::path stderr_path_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    int first_line_reader_ = -1;
    int terminal_ = -1;
};

bool exited_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

bool ended_by_signal(const std::optional<int>& status, int number) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == number;
}

std::string result_line_start(std::string_view name) { return "test " + std::string(name) + " ... "; }

bool reports_every_case_but(const std::string& output, std::string_view left_out) {
    return std::all_of(kKnownCaseNames.begin(), kKnownCaseNames.end(), [&](const std::string& name) {
        return name == left_out || output.find(result_line_start(name)) != std::string::npos;
    });
}

bool every_other_case_reported(const std::string& output) { return reports_every_case_but(output, kHangingCase); }

// ---- Fixtures -----------------------------------------------------------------------------------

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        // A suite ended by SIGQUIT, SIGXCPU or SIGXFSZ would otherwise leave a core file.
        rlimit core{};
        ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
        core.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
    }

    void TearDown() override {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        EXPECT_EQ(describe(children_of_this_process()), "") << "processes outlived their test";
    }

    // The suite, with its temporary homes in homes_ unless the launch says otherwise.
    std::unique_ptr<SuiteProcess> start(Launch launch) {
        const bool own_tmpdir = std::none_of(launch.environment.begin(), launch.environment.end(),
                                             [](const auto& variable) { return variable.first == "TMPDIR"; });
        if (own_tmpdir) {
            launch.environment.emplace_back("TMPDIR", homes_.path().string());
        }
        return std::make_unique<SuiteProcess>(launch, scratch_.path(), full_device_.path());
    }

    // Ends the suite's process group and checks that nothing of it is left.
    void expect_group_gone(SuiteProcess& suite) {
        const pid_t group = suite.group();
        suite.end_group();
        EXPECT_EQ(describe(members_of_group(group)), "") << "processes of the suite's group are left";
    }

    platform::TempDir scratch_ = fresh_dir();
    platform::TempDir homes_ = fresh_dir();
    testing_support::FullDevice full_device_;
};

// Tests that run golden_vell_e2e against its project root's usual golden files and default tool,
// beside each other.
class FakeToolFault : public FaultTest {
protected:
    E2eRoot root_{E2eRoot::Use::reads};
};

// Tests whose runs of golden_vell_e2e may change its project root, which they hold alone.
class ChangingFakeToolFault : public FaultTest {
protected:
    E2eRoot root_;
};

// ---- A tool that never exits --------------------------------------------------------------------

// The nine known cases on four workers, the tool hanging in one of them.
Launch hanging_run() {
    std::vector<std::string> arguments = selecting(kKnownCaseNames);
    arguments.insert(arguments.end(), {"--test-threads", "4"});
    return {.arguments = arguments, .environment = {{"FAKE_VELL_HANG_ON", std::string(kHangingWord)}}};
}

TEST_F(FakeToolFault, HangingToolLeavesTheOtherCasesToFinishAndBeReported) {
    auto suite = start(hanging_run());
    ASSERT_TRUE(suite->wait_for_output(every_other_case_reported)) << suite->standard_output();

    EXPECT_FALSE(suite->wait_for_exit(200ms)) << "the suite ended although a tool is still running";
    const std::string output = suite->standard_output();
    EXPECT_EQ(output.find(result_line_start(kHangingCase)), std::string::npos) << output;
    EXPECT_EQ(output.find("test result:"), std::string::npos) << output;
    expect_group_gone(*suite);
}

struct Interrupt {
    std::string label;
    int signal;
    bool whole_group;  // as a terminal sends it; else to the suite alone, as `kill` does
};

void PrintTo(const Interrupt& interrupt, std::ostream* out) { *out << interrupt.label; }

class InterruptedRun : public FakeToolFault, public ::testing::WithParamInterface<Interrupt> {};

TEST_P(InterruptedRun, EndsTheSuiteAndLeavesNothingOnceTheGroupIsKilled) {
    const Interrupt& interrupt = GetParam();
    auto suite = start(hanging_run());
    ASSERT_TRUE(suite->wait_for_output(every_other_case_reported)) << suite->standard_output();

    if (interrupt.whole_group) {
        suite->signal_group(interrupt.signal);
    } else {
        suite->signal(interrupt.signal);
    }
    EXPECT_TRUE(ended_by_signal(suite->wait_for_exit(), interrupt.signal));
    // What the report had written stays; no summary follows.
    EXPECT_TRUE(reports_every_case_but(suite->standard_output(), kHangingCase));
    EXPECT_EQ(suite->standard_output().find("test result:"), std::string::npos);
    expect_group_gone(*suite);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Interrupt{"InterruptToGroup", SIGINT, true},
                                           Interrupt{"InterruptToSuite", SIGINT, false},
                                           Interrupt{"TerminateToSuite", SIGTERM, false}),
                         [](const auto& info) { return info.param.label; });

TEST_F(FakeToolFault, FailFastEndsTheRunWithoutWaitingForAHangingTool) {
    Launch launch = hanging_run();
    launch.arguments.insert(launch.arguments.end(), {"--fail-fast", "-Z", "unstable-options"});
    launch.environment.emplace_back("GOLDEN_UNSTABLE", "");
    auto suite = start(launch);
    const std::optional<int> status = suite->wait_for_exit();
    ASSERT_TRUE(status) << "the suite waited for the hanging tool";
    EXPECT_TRUE(exited_with(status, 101));
    const std::string output = suite->standard_output();
    EXPECT_NE(output.find("\ntest result: FAILED. "), std::string::npos) << output;
    EXPECT_NE(output.find(" 1 failed; "), std::string::npos) << output;
    EXPECT_EQ(output.find(result_line_start(kHangingCase)), std::string::npos) << output;
    expect_group_gone(*suite);
}

// Started under nohup, the suite leaves a hang-up ignored: the run goes on to its usual end.
TEST_F(FakeToolFault, HangUpIsIgnoredUnderNohup) {
    const fs::path pids = scratch_.path() / "pids";
    const fs::path go_ahead = scratch_.path() / "go-ahead";
    fs::create_directory(pids);
    auto suite =
        start({.arguments = selecting({"golden_stop_all"}),
               .environment = {{"FAKE_VELL_PID_DIR", pids.string()}, {"FAKE_VELL_WAIT_FOR", go_ahead.string()}},
               .under_nohup = true});
    for (const auto deadline = Clock::now() + kPatience; entry_count(pids) == 0 && Clock::now() < deadline;) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(entry_count(pids), 1u) << suite->standard_output();

    suite->signal(SIGHUP);
    EXPECT_FALSE(suite->wait_for_exit(300ms)) << "the suite ended on the hang-up";
    write_bytes(go_ahead, "");
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 0)) << suite->standard_output();
    EXPECT_NE(suite->standard_output().find("test result: ok. 1 passed"), std::string::npos)
        << suite->standard_output();
}

// A tool may signal the suite that runs it: a job-control stop leaves the run going, a signal that
// ends a process ends the run as it would from anywhere else, after the clean-up.
TEST_F(FakeToolFault, JobControlStopFromAToolLeavesTheRunGoing) {
    for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(stop);
        auto suite = start({.arguments = selecting({"golden_stop_all"}),
                            .environment = {{"FAKE_VELL_SIGNAL_PARENT", std::to_string(stop)}}});
        const std::optional<int> status = suite->wait_for_exit();
        EXPECT_TRUE(exited_with(status, 0)) << suite->standard_output();
        EXPECT_NE(suite->standard_output().find("test result: ok. 1 passed"), std::string::npos)
            << suite->standard_output();
        expect_group_gone(*suite);
    }
}

char state_of(pid_t pid) {
    const std::vector<ProcessInfo> found = processes_where([pid](const ProcessInfo& info) { return info.pid == pid; });
    return found.empty() ? '?' : found.front().state;
}

// Waits until the process is in `state` ('T': stopped); false when time runs out first.
bool wait_for_state(pid_t pid, char state) {
    for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        if (state_of(pid) == state) {
            return true;
        }
    }
    return false;
}

// Ctrl-Z stops the run with its tools, whose process groups the terminal never reaches; `fg` lets
// them go on, and the time the run stood still is not counted against the tool's time limit: here
// the stop outlasts the limit, and the tool is still given what it waited for in time.
TEST_F(FakeToolFault, CtrlZStopsTheToolsWithTheRunAndTheStopTakesNoneOfTheirTime) {
    const fs::path started = scratch_.path() / "started";
    const fs::path go_ahead = scratch_.path() / "go";
    fs::create_directory(started);
    constexpr auto kToolTimeLimit = 3s;
    auto suite = start({.arguments = selecting({"golden_stop_all"}),
                        .environment = {{"FAKE_VELL_PID_DIR", started.string()},
                                        {"FAKE_VELL_WAIT_FOR", go_ahead.string()},
                                        {"GOLDEN_TOOL_TIMEOUT", std::to_string(kToolTimeLimit.count())}},
                        .on_terminal = true});
    pid_t tool = 0;
    for (const auto deadline = Clock::now() + kPatience; tool == 0 && Clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(started)) {
            tool = std::stoi(entry.path().filename().string());
        }
    }
    ASSERT_NE(tool, 0) << "the tool never started";

    suite->type('\x1a');
    ASSERT_TRUE(wait_for_state(suite->group(), 'T')) << "the run did not stop";
    ASSERT_TRUE(wait_for_state(tool, 'T')) << "the tool went on while the run stood still";
    write_bytes(go_ahead, "");
    // Real time must pass for the limit to be outlasted; the stopped tool cannot see the go-ahead.
    std::this_thread::sleep_for(kToolTimeLimit + 1s);
    EXPECT_EQ(state_of(tool), 'T');

    suite->signal_group(SIGCONT);  // as a shell's `fg` does
    const std::optional<int> status = suite->wait_for_exit();
    EXPECT_TRUE(exited_with(status, 0)) << suite->standard_output();
    EXPECT_EQ(mask_run_details(suite->standard_output()), passed_run("golden_stop_all"));
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, SignalFromAToolEndsTheRunAfterItsCleanUp) {
    for (const int signal : {SIGPWR, SIGRTMIN + 1, SIGTRAP}) {
        SCOPED_TRACE(signal);
        auto suite = start(
            {.arguments = selecting({"golden_stop_all"}),
             .environment = {{"FAKE_VELL_SIGNAL_PARENT", std::to_string(signal)}, {"FAKE_VELL_HANG_ON", "stop"}}});
        EXPECT_TRUE(ended_by_signal(suite->wait_for_exit(), signal)) << suite->standard_output();
        EXPECT_TRUE(fs::is_empty(homes_.path())) << "homes outlived the suite";
        expect_group_gone(*suite);
    }
}

// ---- Nothing left behind when the run ends before its cases ------------------------------------

// How the run is ended while tools hang in every case but golden_unknown_cmd, whose tool waits for
// the test's go-ahead and then fails its case.
enum class Ending { FailFast, ReaderGone, FullLog, Signal };

struct EarlyEnd {
    std::string label;
    Ending ending;
    std::vector<std::string> arguments;
    int signal = 0;  // for Ending::Signal
};

struct ToolLimit {
    std::string label;
    bool limited;
};

void PrintTo(const EarlyEnd& end, std::ostream* out) { *out << end.label; }
void PrintTo(const ToolLimit& limit, std::ostream* out) { *out << limit.label; }

constexpr std::string_view kFailingWord = "foobar";
// After the suite has ended, how long its tools may take to be gone.
constexpr auto kToolsGoneWithin = 3s;

// Gone, or a zombie waiting for this process (the subreaper) to reap it.
bool has_ended(pid_t process) {
    const std::string stat = read_bytes("/proc/" + std::to_string(process) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || stat.substr(name_end + 2, 1) == "Z";
}

// The tools that recorded their ids in `directory` and are still running.
std::vector<std::string> running_tools(const fs::path& directory) {
    std::vector<std::string> running;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string pid = entry.path().filename().string();
        if (!has_ended(static_cast<pid_t>(std::stoi(pid)))) {
            running.push_back(pid);
        }
    }
    return running;
}

class EarlyEndedRun : public FakeToolFault, public ::testing::WithParamInterface<std::tuple<EarlyEnd, ToolLimit>> {};

TEST_P(EarlyEndedRun, LeavesNoHomeAndNoRunningTool) {
    const auto& [end, limit] = GetParam();
    const fs::path pids = scratch_.path() / "pids";
    const fs::path go_ahead = scratch_.path() / "go-ahead";
    fs::create_directory(pids);

    // Among them golden_deliver_no_target, whose tool bash starts: killing bash alone would leave it.
    const std::vector<std::string>& cases = kKnownCaseNames;
    std::vector<std::string> arguments = selecting(cases);
    arguments.insert(arguments.end(), {"--test-threads", "9"});
    arguments.insert(arguments.end(), end.arguments.begin(), end.arguments.end());
    if (end.ending == Ending::FullLog) {
        arguments.push_back(full_device_.path().string());
    }
    Environment environment = {{"FAKE_VELL_PID_DIR", pids.string()},
                               {"FAKE_VELL_WAIT_FOR", go_ahead.string()},
                               {"FAKE_VELL_HANG_UNLESS", std::string(kFailingWord)},
                               {"GOLDEN_UNSTABLE", ""}};
    if (limit.limited) {
        environment.emplace_back("GOLDEN_TOOL_TIMEOUT", "60");
    }
    auto suite = start({.arguments = arguments,
                        .environment = environment,
                        .output = end.ending == Ending::ReaderGone ? Output::FirstLineOnly : Output::File});

    // Every case has its tool running before the run is ended.
    for (const auto deadline = Clock::now() + kPatience; entry_count(pids) < cases.size() && Clock::now() < deadline;) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(entry_count(pids), cases.size()) << suite->standard_output();
    if (end.ending == Ending::ReaderGone) {
        EXPECT_EQ(suite->read_first_line_and_close(), "\n");
    }
    if (end.ending == Ending::Signal) {
        suite->signal(end.signal);
    } else {
        write_bytes(go_ahead, "");
    }

    const std::optional<int> status = suite->wait_for_exit();
    if (end.ending == Ending::Signal) {
        EXPECT_TRUE(ended_by_signal(status, end.signal));
    } else {
        EXPECT_TRUE(exited_with(status, 101)) << "not status 101 (a signal reads as no status)";
    }
    for (const auto deadline = Clock::now() + kToolsGoneWithin;
         !running_tools(pids).empty() && Clock::now() < deadline;) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(running_tools(pids), std::vector<std::string>{}) << "tools outlived the suite";
    EXPECT_TRUE(fs::is_empty(homes_.path())) << "homes outlived the suite";
    // Tools in groups of their own came to this process when the suite ended; reap them.
    for (const ProcessInfo& ended :
         processes_where([](const ProcessInfo& info) { return info.parent == ::getpid() && info.state == 'Z'; })) {
        ::waitpid(ended.pid, nullptr, 0);
    }
    expect_group_gone(*suite);
}

// The early ends of a run, then every signal that ends it.
std::vector<EarlyEnd> early_ends() {
    std::vector<EarlyEnd> ends = {EarlyEnd{"FailFast", Ending::FailFast, {"--fail-fast", "-Z", "unstable-options"}},
                                  EarlyEnd{"ReaderGone", Ending::ReaderGone, {"-q"}},
                                  // The test's own full device follows.
                                  EarlyEnd{"FullLog", Ending::FullLog, {"--logfile"}}};
    const std::pair<std::string, int> signals[] = {
        {"Interrupt", SIGINT},     {"Terminate", SIGTERM},      {"HangUp", SIGHUP},
        {"Quit", SIGQUIT},         {"User1", SIGUSR1},          {"User2", SIGUSR2},
        {"Alarm", SIGALRM},        {"VirtualAlarm", SIGVTALRM}, {"Profile", SIGPROF},
        {"CpuLimit", SIGXCPU},     {"FileSizeLimit", SIGXFSZ},  {"Trap", SIGTRAP},
        {"BadSystemCall", SIGSYS}, {"Abort", SIGABRT},          {"Io", SIGIO},
        {"Power", SIGPWR},         {"StackFault", SIGSTKFLT},   {"FirstRealTime", SIGRTMIN},
        {"LastRealTime", SIGRTMAX}};
    for (const auto& [label, signal] : signals) {
        ends.push_back(EarlyEnd{label, Ending::Signal, {}, signal});
    }
    return ends;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EarlyEndedRun,
    ::testing::Combine(::testing::ValuesIn(early_ends()),
                       ::testing::Values(ToolLimit{"Unlimited", false}, ToolLimit{"Limited", true})),
    [](const auto& info) { return std::get<0>(info.param).label + std::get<1>(info.param).label; });

// Every name in `directory`, sorted.
std::vector<std::string> entry_names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Watches a directory for entries made in it, from the moment it is made.
class CreationWatch {
public:
    explicit CreationWatch(const fs::path& directory) : descriptor_(::inotify_init1(IN_CLOEXEC)) {
        if (descriptor_ < 0 || ::inotify_add_watch(descriptor_, directory.c_str(), IN_CREATE) < 0) {
            throw std::runtime_error("cannot watch " + directory.string());
        }
    }
    ~CreationWatch() { ::close(descriptor_); }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    // Waits for an entry whose name ends with `suffix` to be made; false when time ran out first.
    bool wait_for_entry_ending(std::string_view suffix) {
        alignas(inotify_event) char buffer[4096];
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;) {
            pollfd wait{descriptor_, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) {
                continue;
            }
            const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string_view(event->name).ends_with(suffix)) {
                    return true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int descriptor_;
};

TEST_F(ChangingFakeToolFault, UpdateEndedWhileItWritesLeavesOnlyTheGoldenFiles) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "a thread checker takes minutes over the 128 MiB this run writes";
#endif
    const std::vector<std::string> golden_files = entry_names(E2eRoot::golden_dir());
    CreationWatch watch(E2eRoot::golden_dir());
    // An output large enough that writing and flushing it takes a while; its standard error passes
    // its check, so that update mode writes the output. No diff is made first: under a thread checker
    // a diff of this size takes longer than the watch waits.
    auto suite = start({.arguments = {"--exact", "golden_list_empty"},
                        .environment = {{"GOLDEN_UPDATE", "1"},
                                        {"CI", ""},
                                        {"GOLDEN_DIFF", "0"},
                                        {"FAKE_VELL_BIG_BYTES", "67108864"},
                                        {"FAKE_VELL_STDERR", "No online listeners. Pass --all to include offline."}}});
    ASSERT_TRUE(watch.wait_for_entry_ending(".tmp")) << suite->standard_output();
    suite->signal(SIGTERM);

    EXPECT_TRUE(ended_by_signal(suite->wait_for_exit(), SIGTERM));
    EXPECT_EQ(entry_names(E2eRoot::golden_dir()), golden_files);
    EXPECT_TRUE(fs::is_empty(homes_.path()));
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, WritePastTheFileSizeLimitEndsTheRunBySignalAndLeavesNothing) {
    // Each worker's write of its home's settings file passes the limit: the signal is raised on
    // that worker's thread.
    std::vector<std::string> arguments = selecting(kKnownCaseNames);
    arguments.insert(arguments.end(), {"--test-threads", "9"});
    auto suite = start({.arguments = arguments, .environment = {}, .file_size_limit = 64});
    EXPECT_TRUE(ended_by_signal(suite->wait_for_exit(), SIGXFSZ)) << suite->standard_output();
    EXPECT_EQ(entry_names(homes_.path()), std::vector<std::string>{}) << "homes outlived the suite";
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, SlowFileSystemDelaysTheEndBySignalByOneCallAtMost) {
    // Every mkdir of the suite takes this long; nine workers make their homes at once.
    constexpr auto kSlowCall = 1500ms;
    // What a loaded machine may add to the bound and the one call under way.
    constexpr auto kSlack = 1500ms;
    const fs::path log = scratch_.path() / "mkdir-log";
    std::vector<std::string> arguments = selecting(kKnownCaseNames);
    arguments.insert(arguments.end(), {"--test-threads", "9"});
    auto suite = start({.arguments = arguments,
                        .environment = {{"E2E_SLOW_MKDIR_MS", std::to_string(kSlowCall.count())},
                                        {"E2E_SLOW_MKDIR_LOG", log.string()},
                                        {"FAKE_VELL_HANG_UNLESS", std::string(kFailingWord)}}});
    for (const auto deadline = Clock::now() + kPatience; !fs::exists(log) && Clock::now() < deadline;) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fs::exists(log)) << suite->standard_output();
    // Well inside the first calls, with every worker at its home.
    std::this_thread::sleep_for(kSlowCall / 3);

    const auto signalled = Clock::now();
    suite->signal(SIGTERM);
    const std::optional<int> status = suite->wait_for_exit();
    const auto took = Clock::now() - signalled;
    EXPECT_TRUE(ended_by_signal(status, SIGTERM));
    EXPECT_LT(took, platform::kLiveResourceCleanUpBound + kSlowCall + kSlack)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(entry_names(homes_.path()), std::vector<std::string>{}) << "homes outlived the suite";
    expect_group_gone(*suite);
}

// ---- A tool that leaves a process holding its output --------------------------------------------

TEST_F(FakeToolFault, BackgroundProcessHoldingStandardOutputIsWaitedFor) {
    // The tool itself writes "ID " and exits; what it left behind writes the rest of the golden
    // output 700 ms later. The case can only pass if the run waited for that.
    auto suite = start({.arguments = {"--exact", "golden_list_empty", "--test-threads", "1"},
                        .environment = {{"FAKE_VELL_STDOUT", "ID "},
                                        {"FAKE_VELL_STDERR", std::string(kListHint)},
                                        {"FAKE_VELL_BACKGROUND_MS", "700"},
                                        {"FAKE_VELL_BACKGROUND_STDOUT", "STATUS\\n"}}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 0)) << suite->standard_output();
    EXPECT_EQ(mask_run_details(suite->standard_output()), passed_run("golden_list_empty"));
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, ToolsGetTheirThreePipeEndsAndNoOtherDescriptor) {
    // Nine cases on four workers start tools at the same moments, and the suite itself was given a
    // stray descriptor by its parent: neither may reach a tool.
    const fs::path listing = scratch_.path() / "descriptors";
    std::vector<std::string> arguments = selecting(kKnownCaseNames);
    arguments.insert(arguments.end(), {"--test-threads", "4"});
    auto suite = start({.arguments = arguments,
                        .environment = {{"FAKE_VELL_LIST_FDS", listing.string()}, {"FAKE_VELL_STDERR", "SENT:recvr"}},
                        .stray_descriptor = true});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101)) << suite->standard_output();

    std::istringstream lines(read_bytes(listing));
    std::size_t runs = 0;
    for (std::string line; std::getline(lines, line); ++runs) {
        SCOPED_TRACE(line);
        std::istringstream descriptors(line.substr(line.find('\t') + 1));
        std::vector<std::string> numbers;
        for (std::string descriptor; descriptors >> descriptor;) {
            const std::size_t colon = descriptor.find(':');
            numbers.push_back(descriptor.substr(0, colon));
            EXPECT_EQ(descriptor.substr(colon + 1, 5), "pipe:");
        }
        EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2"}));
    }
    EXPECT_EQ(runs, 11u);  // golden_deliver runs the tool three times
    expect_group_gone(*suite);
}

// ---- Standard output that cannot be written ------------------------------------------------------

struct Unwritable {
    std::string label;
    Output output;
    std::string error;
};

struct Mode {
    std::string label;
    std::vector<std::string> arguments;
    bool with_log;
};

void PrintTo(const Unwritable& unwritable, std::ostream* out) { *out << unwritable.label; }
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.label; }

class UnwritableOutput : public FaultTest, public ::testing::WithParamInterface<std::tuple<Unwritable, Mode>> {};

TEST_P(UnwritableOutput, EndsWithTheIoErrorLineAndStatus101) {
    const auto& [unwritable, mode] = GetParam();
    const fs::path log = scratch_.path() / "run.log";
    std::vector<std::string> arguments = mode.arguments;
    if (mode.with_log) {
        arguments.insert(arguments.end(), {"--logfile", log.string()});
    }
    // The stand-in tool's build: nothing of the run gets as far as a tool.
    auto suite =
        start({.program = GOLDEN_VELL_PATH, .arguments = arguments, .environment = {}, .output = unwritable.output});

    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101)) << "not status 101 (a signal reads as no status)";
    EXPECT_EQ(suite->standard_error(), io_error_line(unwritable.error));
    if (mode.with_log) {
        // Opened and truncated, but the run never got to a result: nothing of the report in it.
        EXPECT_EQ(read_bytes(log), "");
    }
    EXPECT_TRUE(fs::is_empty(homes_.path()));
    expect_group_gone(*suite);
}

INSTANTIATE_TEST_SUITE_P(
    OutputsAndModes, UnwritableOutput,
    ::testing::Combine(
        ::testing::Values(Unwritable{"Closed", Output::Closed,
                                     R"(Os { code: 9, kind: Uncategorized, message: "Bad file descriptor" })"},
                          Unwritable{"Full", Output::Full,
                                     R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"},
                          Unwritable{"BrokenPipe", Output::BrokenPipe,
                                     R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"}),
        ::testing::Values(Mode{"Run", {}, false}, Mode{"List", {"--list"}, false}, Mode{"RunWithLog", {}, true},
                          Mode{"ListWithLog", {"--list"}, true})),
    [](const auto& info) { return std::get<0>(info.param).label + std::get<1>(info.param).label; });

TEST_F(FakeToolFault, PipeClosedByTheReaderMidRunEndsTheRunWithTheIoErrorLine) {
    // Every tool run takes at least 300 ms, so the reader is gone before the first result.
    auto suite = start({.arguments = {"--test-threads", "4"},
                        .environment = {{"FAKE_VELL_BACKGROUND_MS", "300"}},
                        .output = Output::FirstLineOnly});
    EXPECT_EQ(suite->read_first_line_and_close(), "\n");
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101)) << "not status 101 (a signal reads as no status)";
    EXPECT_EQ(suite->standard_error(), io_error_line(R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"));
    expect_group_gone(*suite);
}

// ---- The log file -------------------------------------------------------------------------------

TEST_F(FaultTest, LogFileOnAFullDeviceEndsTheRunAtTheFirstResult) {
    auto suite = start(
        {.program = GOLDEN_VELL_PATH,
         .arguments = {"--exact", "golden_setup", "--test-threads", "1", "--logfile", full_device_.path().string()},
         .environment = {}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101));
    EXPECT_EQ(suite->standard_output(), "warning: `--logfile` is deprecated\nrunning 1 test\ntest golden_setup ... ");
    EXPECT_EQ(suite->standard_error(),
              io_error_line(R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"));
    EXPECT_TRUE(fs::is_empty(homes_.path()));
    expect_group_gone(*suite);
}

TEST_F(FaultTest, LogFileOnAFullDeviceEndsTheListingAtTheFirstEntry) {
    auto suite = start({.program = GOLDEN_VELL_PATH,
                        .arguments = {"--list", "--exact", "golden_setup", "--logfile", full_device_.path().string()},
                        .environment = {}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101));
    EXPECT_EQ(suite->standard_output(),
              "warning: `--logfile` is deprecated"
              "golden_setup: test\n");
    EXPECT_EQ(suite->standard_error(),
              io_error_line(R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"));
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, LogFileRemovedMidRunChangesNothing) {
    // The first tool run removes the log file; the run goes on writing to the open file and neither
    // fails nor makes a new one.
    const fs::path log = scratch_.path() / "run.log";
    auto suite = start({.arguments = {"--test-threads", "1", "--logfile", log.string(), "--exact",
                                      "golden_cleanup_session_empty", "golden_session_resume_empty", "golden_stop_all"},
                        .environment = {{"FAKE_VELL_REMOVE", log.string()}}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 0));
    EXPECT_EQ(mask_run_details(suite->standard_output()),
              "warning: `--logfile` is deprecated\nrunning 3 tests\n"
              "test golden_cleanup_session_empty ... ok\ntest golden_session_resume_empty ... ok\n"
              "test golden_stop_all ... ok\n\n"
              "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; " +
                  std::to_string(filtered_out(3)) + " filtered out; finished in Ts\n\n");
    EXPECT_EQ(suite->standard_error(), "");
    EXPECT_FALSE(fs::exists(log));
    expect_group_gone(*suite);
}

// ---- The temporary directory and the homes ------------------------------------------------------

const std::string kNotADirectory =
    "an operation expected to succeed returned an error: "
    R"(Os { code: 20, kind: NotADirectory, message: "Not a directory" })";

TEST_F(FakeToolFault, TemporaryDirectoryThatIsAFileFailsTheCaseWithItsReport) {
    const fs::path file = scratch_.path() / "not-a-directory";
    write_bytes(file, "x");
    // The report alone: the hint before it, naming the folder and TMPDIR, is the update tests' concern.
    auto suite = start({.arguments = {"--exact", "golden_setup", "--test-threads", "1"},
                        .environment = {{"TMPDIR", file.string()}, {"GOLDEN_DIFF", "0"}}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101));
    const std::string position = case_position("golden_setup", "SandboxHome::create()");
    EXPECT_EQ(mask_run_details(suite->standard_output()),
              "\nrunning 1 test\ntest golden_setup ... FAILED\n\nfailures:\n\n---- golden_setup stdout ----\n"
              "\nthread 'golden_setup' (TID) panicked at " +
                  position + ":\n" + kNotADirectory + "\n" + std::string(kBacktraceNote) +
                  "\n\nfailures:\n    golden_setup\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; "
                  "0 measured; " +
                  std::to_string(filtered_out(1)) + " filtered out; finished in Ts\n\n");
    EXPECT_EQ(read_bytes(file), "x");
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, TemporaryDirectoryThatIsAFileFailsEachCaseOnItsOwn) {
    const fs::path file = scratch_.path() / "not-a-directory";
    const fs::path log = scratch_.path() / "run.log";
    write_bytes(file, "x");
    auto suite = start(
        {.arguments = {"--test-threads", "4", "--logfile", log.string()}, .environment = {{"TMPDIR", file.string()}}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101));
    const std::string output = suite->standard_output();
    const std::vector<std::string>& names = listed_case_names();
    EXPECT_NE(output.find("\ntest result: FAILED. 0 passed; " + std::to_string(names.size()) +
                          " failed; 0 ignored; 0 measured; 0 filtered out; "),
              std::string::npos)
        << output;
    std::vector<std::string> logged;
    std::istringstream lines(read_bytes(log));
    for (std::string line; std::getline(lines, line);) {
        logged.push_back(line);
    }
    std::sort(logged.begin(), logged.end());
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(output.find("\nthread '" + name + "' ("), std::string::npos);
        expected.push_back("failed " + name);
    }
    EXPECT_EQ(logged, expected);
    std::size_t reports = 0;
    for (std::size_t at = output.find(kNotADirectory); at != std::string::npos;
         at = output.find(kNotADirectory, at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, names.size());
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, HomeWithAReadOnlyDirectoryIsStillRemoved) {
    Environment environment = kReadySetup;
    environment.emplace_back("FAKE_VELL_LOCK_DIR", "locked");
    auto suite = start({.arguments = {"--exact", "golden_setup", "--test-threads", "1"},
                        .environment = environment,
                        .without_privileges = true});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 0)) << suite->standard_error();
    EXPECT_EQ(mask_run_details(suite->standard_output()), passed_run("golden_setup"));
    EXPECT_TRUE(fs::is_empty(homes_.path())) << "the home outlived its case";
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, HomeThatCannotBeRemovedIsNamedAndLeavesTheResultUnchanged) {
    // The tool takes write permission off the directory holding its home: no one without
    // privileges can remove the home now.
    Environment environment = kReadySetup;
    environment.emplace_back("FAKE_VELL_LOCK_PARENT", "1");
    auto suite = start({.arguments = {"--exact", "golden_setup", "--test-threads", "1"},
                        .environment = environment,
                        .without_privileges = true});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 0));
    EXPECT_EQ(mask_run_details(suite->standard_output()), passed_run("golden_setup"));
    fs::permissions(homes_.path(), fs::perms::owner_all);
    const std::vector<std::string> left = entry_names(homes_.path());
    ASSERT_EQ(left.size(), 1u) << "the home was removed after all: nothing was tested";
    EXPECT_EQ(suite->standard_error(),
              "golden_setup: could not remove its sandbox home " + (homes_.path() / left.front()).string() + "\n");
    expect_group_gone(*suite);
}

// ---- Processes a case leaves running ---------------------------------------------------------------

// A daemon the tool leaves, in a session of its own, with the sandbox home in its environment: the
// case's end finds it, kills it and names it; with GOLDEN_LEAKS=fail the case fails on it too.
TEST_F(FakeToolFault, DaemonThatLeftTheGroupIsKilledAndNamedWhenTheCaseEnds) {
    const std::string tool = E2eRoot::default_tool().string();
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "fail" : "named");
        const fs::path pid_file = scratch_.path() / (fail ? "failing-daemon" : "daemon");
        Environment environment = {{"FAKE_VELL_DAEMON_PID_FILE", pid_file.string()}};
        if (fail) {
            environment.emplace_back("GOLDEN_LEAKS", "fail");
        }
        auto suite = start({.arguments = selecting({"golden_stop_all"}), .environment = environment});
        const std::optional<int> status = suite->wait_for_exit();
        const std::string daemon = read_bytes(pid_file);
        ASSERT_FALSE(daemon.empty()) << suite->standard_output();
        const pid_t id = std::stoi(daemon);
        EXPECT_TRUE(has_ended(id)) << "the daemon outlived its case";
        const std::string killed = std::to_string(id) + " " + tool + " stop --all";
        EXPECT_EQ(suite->standard_error(), "golden_stop_all: killed process " + std::to_string(id) +
                                               ", which the case left running: " + tool + " stop --all\n");
        if (fail) {
            EXPECT_TRUE(exited_with(status, 101));
            EXPECT_EQ(mask_run_details(suite->standard_output()),
                      failed_run("golden_stop_all", case_position("golden_stop_all", "SandboxHome::create()"),
                                 "the case left 1 process running, killed at its end (GOLDEN_LEAKS=fail): " + killed));
        } else {
            EXPECT_TRUE(exited_with(status, 0));
            EXPECT_EQ(mask_run_details(suite->standard_output()), passed_run("golden_stop_all"));
        }
        EXPECT_TRUE(fs::is_empty(homes_.path())) << "homes outlived the suite";
        expect_group_gone(*suite);
    }
}

// The homes, and the variables naming them, are spelled as TMPDIR spells its folder; the daemon
// holds the home by those variables alone, as the tool runs in the suite's working directory.
TEST_F(FakeToolFault, DaemonIsKilledThoughTmpdirSpellsItsFolderWithADoubledSeparator) {
    const fs::path pid_file = scratch_.path() / "daemon";
    auto suite = start(
        {.arguments = selecting({"golden_stop_all"}),
         .environment = {{"FAKE_VELL_DAEMON_PID_FILE", pid_file.string()}, {"TMPDIR", homes_.path().string() + "//"}}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 0));
    const std::string daemon = read_bytes(pid_file);
    ASSERT_FALSE(daemon.empty()) << suite->standard_output();
    const pid_t id = std::stoi(daemon);
    EXPECT_TRUE(has_ended(id)) << "the daemon outlived its case";
    EXPECT_EQ(suite->standard_error(), "golden_stop_all: killed process " + std::to_string(id) +
                                           ", which the case left running: " + E2eRoot::default_tool().string() +
                                           " stop --all\n");
    EXPECT_TRUE(fs::is_empty(homes_.path())) << "homes outlived the suite";
    expect_group_gone(*suite);
}

TEST_F(FakeToolFault, LeaksValueItDoesNotTakeFailsTheCase) {
    auto suite = start({.arguments = selecting({"golden_stop_all"}), .environment = {{"GOLDEN_LEAKS", "kill"}}});
    EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101));
    EXPECT_EQ(mask_run_details(suite->standard_output()),
              failed_run("golden_stop_all", case_position("golden_stop_all", "SandboxHome::create()"),
                         "GOLDEN_LEAKS must be fail or 0; got \"kill\""));
    expect_group_gone(*suite);
}

// ---- What a run that ends early leaves for test runners ------------------------------------------

// Four cases on two workers: golden_list_empty's tool hangs, golden_setup ends at once, and the
// run ends while golden_stop_all runs or before it starts; golden_unknown_cmd never starts.
struct EndedResults {
    std::string label;
    Ending ending;
    int signal = 0;  // for Ending::Signal
    // The results file as junitparser reads it back: the suite's counts, then each case with its
    // results' types and messages.
    std::string read_back;
    // Whether TEST_PREMATURE_EXIT_FILE is still there when the suite has ended.
    bool premature_exit_file_left;
};

void PrintTo(const EndedResults& ended, std::ostream* out) { *out << ended.label; }

class EarlyEndedResults : public FakeToolFault, public ::testing::WithParamInterface<EndedResults> {};

constexpr std::string_view kReadBackResults = R"(
import sys
from junitparser import JUnitXml
for suite in JUnitXml.fromfile(sys.argv[1]):
    print(suite.tests, suite.failures, suite.errors, suite.skipped)
    for case in suite:
        print(case.name, [(type(r).__name__, r.message) for r in case.result])
)";

TEST_P(EarlyEndedResults, ResultsFileIsAWholeDocumentAndThePrematureExitFileTellsTheEnd) {
    const EndedResults& ended = GetParam();
    const std::string python = "/usr/bin/python3";
    if (!fs::exists("/usr/bin/xmllint") || !fs::exists(python) ||
        run_executable(python, {"-c", "import junitparser"}).exit_code != 0) {
        GTEST_SKIP() << "needs xmllint and python3-junitparser";
    }
    const fs::path results = scratch_.path() / "results.xml";
    const fs::path premature_exit = scratch_.path() / "premature-exit";
    const fs::path pids = scratch_.path() / "pids";
    fs::create_directory(pids);
    std::vector<std::string> arguments =
        selecting({"golden_list_empty", "golden_setup", "golden_stop_all", "golden_unknown_cmd"});
    arguments.insert(arguments.end(), {"--test-threads", "2"});
    Environment environment = {{"XML_OUTPUT_FILE", results.string()},
                               {"TEST_PREMATURE_EXIT_FILE", premature_exit.string()},
                               {"FAKE_VELL_PID_DIR", pids.string()}};
    switch (ended.ending) {
        case Ending::FailFast:
            // golden_setup fails at once: its tool writes none of what the case looks for.
            arguments.insert(arguments.end(), {"--fail-fast", "-Z", "unstable-options"});
            environment.insert(environment.end(), {{"GOLDEN_UNSTABLE", ""}, {"FAKE_VELL_HANG_ON", "list"}});
            break;
        case Ending::FullLog:
            arguments.insert(arguments.end(), {"--logfile", full_device_.path().string()});
            environment.emplace_back("FAKE_VELL_HANG_ON", "list");
            environment.insert(environment.end(), kReadySetup.begin(), kReadySetup.end());
            break;
        default:
            environment.emplace_back("FAKE_VELL_HANG_UNLESS", "setup");
            environment.insert(environment.end(), kReadySetup.begin(), kReadySetup.end());
            break;
    }
    auto suite = start({.arguments = arguments, .environment = environment});

    if (ended.ending == Ending::Signal) {
        // The tools of golden_list_empty, golden_setup and golden_stop_all: once the last has
        // started, golden_setup has been reported.
        for (const auto deadline = Clock::now() + kPatience; entry_count(pids) < 3 && Clock::now() < deadline;) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(entry_count(pids), 3u) << suite->standard_output();
        EXPECT_TRUE(fs::exists(premature_exit)) << "not made at start";
        suite->signal(ended.signal);
        EXPECT_TRUE(ended_by_signal(suite->wait_for_exit(), ended.signal));
    } else {
        EXPECT_TRUE(exited_with(suite->wait_for_exit(), 101)) << "not status 101 (a signal reads as no status)";
    }
    EXPECT_EQ(fs::exists(premature_exit), ended.premature_exit_file_left);

    const Execution checked = run_executable("/usr/bin/xmllint", {"--noout", results.string()});
    EXPECT_EQ(checked.exit_code, 0) << checked.standard_error << read_bytes(results);
    const Execution read = run_executable(python, {"-c", std::string(kReadBackResults), results.string()});
    EXPECT_EQ(read.exit_code, 0) << read.standard_error;
    EXPECT_EQ(read.standard_output, ended.read_back) << read_bytes(results);
    EXPECT_TRUE(fs::is_empty(homes_.path())) << "homes outlived the suite";
    expect_group_gone(*suite);
}

std::string ended_by(std::string_view signal) {
    const std::string why = "the run was ended by " + std::string(signal);
    return "4 0 2 1\ngolden_setup []\ngolden_list_empty [('Error', '" + why +
           " before this test finished')]\ngolden_stop_all [('Error', '" + why +
           " before this test finished')]\ngolden_unknown_cmd [('Skipped', 'not run: " + why + "')]\n";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EarlyEndedResults,
    ::testing::Values(
        EndedResults{"FailFast", Ending::FailFast, 0,
                     "4 1 1 2\n"
                     "golden_setup [('Failure', \"setup stderr should contain 'READY:testid', got: \")]\n"
                     "golden_list_empty [('Error', 'the run stopped at a failure (--fail-fast) before this test "
                     "finished')]\n"
                     "golden_stop_all [('Skipped', 'not run: the run stopped at a failure (--fail-fast)')]\n"
                     "golden_unknown_cmd [('Skipped', 'not run: the run stopped at a failure (--fail-fast)')]\n",
                     false},
        EndedResults{"FullLog", Ending::FullLog, 0,
                     "4 0 2 2\n"
                     "golden_list_empty [('Error', 'the run ended early on an error before this test finished')]\n"
                     "golden_setup [('Error', 'the run ended early on an error before this test finished')]\n"
                     "golden_stop_all [('Skipped', 'not run: the run ended early on an error')]\n"
                     "golden_unknown_cmd [('Skipped', 'not run: the run ended early on an error')]\n",
                     true},
        EndedResults{"Interrupt", Ending::Signal, SIGINT, ended_by("SIGINT"), true},
        EndedResults{"Terminate", Ending::Signal, SIGTERM, ended_by("SIGTERM"), true},
        EndedResults{"HangUp", Ending::Signal, SIGHUP, ended_by("SIGHUP"), true}),
    [](const auto& info) { return info.param.label; });

TEST_F(FakeToolFault, PrematureExitFileIsRemovedAtTheEndOfARunListingOrHelp) {
    const fs::path premature_exit = scratch_.path() / "premature-exit";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--exact", "golden_stop_all"},
                                                      {"--exact", "golden_setup"},
                                                      {"--list"},
                                                      {"--help"}}) {
        SCOPED_TRACE(arguments.front());
        auto suite =
            start({.arguments = arguments, .environment = {{"TEST_PREMATURE_EXIT_FILE", premature_exit.string()}}});
        EXPECT_TRUE(suite->wait_for_exit());
        EXPECT_FALSE(fs::exists(premature_exit));
        expect_group_gone(*suite);
    }
}

}  // namespace
}  // namespace golden::e2e
