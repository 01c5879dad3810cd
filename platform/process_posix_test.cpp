/*
 * Runs real programs through run_process on a POSIX system, mostly bash one-liners, and checks the
 * ProcessOutput or the error that comes back. The helpers that take a shell line end in run_ok,
 * which turns a failed start into a test failure; tests that expect an error call run_process
 * directly. Descriptors, process groups and process states are read from /proc, so its Linux
 * layout is needed. In the time limit tests the shell line prints first, often a process id, and
 * blocks afterwards; the test uses that id to see what outlived the run.
 */
#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/standard_streams.h"
#include "platform/temp_dir.h"

namespace golden::platform {
namespace {

// On an error the test is marked as failed but goes on with a default ProcessOutput, so callers
// can read the fields without checking first.
ProcessOutput run_ok(ProcessCommand command) {
    Result<ProcessOutput> result = run_process(command);
    EXPECT_TRUE(result) << (result ? "" : result.error().diagnostic());
    return result ? std::move(result).value() : ProcessOutput{};
}

// The line reaches bash as a single argument, so only bash interprets it, and $$ in it is the id
// of that bash.
ProcessOutput run_bash(std::string line, std::vector<std::pair<std::string, std::string>> env = {}) {
    return run_ok({"bash", {"-c", std::move(line)}, std::move(env)});
}

// The directory iterator's own descriptor is counted too. It adds the same to each call, so two
// counts can be compared, but one count alone is not exact.
std::size_t open_descriptor_count() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST(ProcessPosixTest, ExitCodesComeBackAsTheyAreAndSignalsAsMinusOneAndSignalled) {
    struct Ending {
        std::string line;
        int code;
        bool signalled;
    };
    // 255 is the highest code an exit status carries here, so -1 cannot be mistaken for one. In
    // the last row bash kills itself and leaves no code at all.
    const Ending table[] = {
        {"exit 0", 0, false}, {"exit 3", 3, false}, {"exit 255", 255, false}, {"kill -9 $$", -1, true}};
    for (const Ending& ending : table) {
        const ProcessOutput output = run_bash(ending.line);
        EXPECT_EQ(output.exit_code, ending.code) << ending.line;
        EXPECT_EQ(output.signalled, ending.signalled) << ending.line;
    }
}

TEST(ProcessPosixTest, ProgramWithPathIsRunAsGiven) {
    ProcessOutput output = run_ok({"/bin/sh", {"-c", "printf 'a b'; printf err >&2"}, {}});
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_EQ(output.standard_output, "a b");
    EXPECT_EQ(output.standard_error, "err");
}

TEST(ProcessPosixTest, EnvironmentIsInheritedWithOverridesOnTop) {
    ::setenv("GOLDEN_PROCESS_TEST_KEPT", "kept", 1);
    // The last field counts the HOME lines the child sees: 1 means the override replaced the
    // inherited entry instead of standing beside it. GOLDEN_NEW is given twice, and the later
    // value has to win.
    ProcessOutput output = run_bash(
        "printf '%s|%s|%s|%s' \"$GOLDEN_PROCESS_TEST_KEPT\" \"$HOME\" \"$GOLDEN_NEW\" \"$(env | grep -c '^HOME=')\"",
        {{"HOME", "/sandbox/home"}, {"GOLDEN_NEW", "first"}, {"GOLDEN_NEW", "second"}});
    EXPECT_EQ(output.standard_output, "kept|/sandbox/home|second|1");
}

TEST(ProcessPosixTest, ChildGetsDefaultBrokenPipeHandling) {
    prepare_standard_streams();  // this process ignores SIGPIPE; the child must not
    // `head` leaves after one byte, so `yes` writes to a closed pipe and dies of SIGPIPE, which
    // bash reports as 128 + 13 = 141. An ignored signal stays ignored across exec; `yes` would
    // then see a write error and complain on standard error.
    ProcessOutput output = run_bash("yes | head -c 1 >/dev/null; echo \"${PIPESTATUS[0]}\"");
    EXPECT_EQ(output.standard_output, std::to_string(128 + SIGPIPE) + "\n");
    EXPECT_EQ(output.standard_error, "");
}

TEST(ProcessPosixTest, ProgramThatCannotStartIsAnError) {
    Result<ProcessOutput> missing = run_process({"golden-no-such-program", {}, {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().diagnostic(), "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");

    Result<ProcessOutput> missing_path = run_process({"/nonexistent/vell", {"setup"}, {}});
    ASSERT_FALSE(missing_path);
    EXPECT_EQ(missing_path.error().kind(), ErrorKind::NotFound);

    // This file exists but has no execute permission, so the failure must differ from that of a
    // missing file.
    Result<ProcessOutput> not_executable = run_process({"/etc/passwd", {}, {}});
    ASSERT_FALSE(not_executable);
    EXPECT_EQ(not_executable.error().kind(), ErrorKind::PermissionDenied);

    TempDir dir = TempDir::create().value();
    std::filesystem::path garbage = dir.path() / "garbage";
    // The file may be executed but is in no format the system can load. The error has to come back
    // as it is; execvp, by contrast, would hand such a file to a shell.
    ASSERT_TRUE(write_file(garbage, "\x7f\x01 not a program\n"));
    std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
    Result<ProcessOutput> bad_format = run_process({garbage.string(), {}, {}});
    ASSERT_FALSE(bad_format);
    EXPECT_EQ(bad_format.error().os_code(), ENOEXEC);

    // The explicit length keeps the NUL in the text; built from the bare literal, it would end
    // after "-c".
    Result<ProcessOutput> nul = run_process({"bash", {std::string("-c\0x", 4)}, {}});
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().kind(), ErrorKind::InvalidInput);
}

TEST(ProcessPosixTest, NoDescriptorsLeak) {
    // Counted around both a run that succeeds and one that never starts, since each has its own
    // way of cleaning up.
    std::size_t before = open_descriptor_count();
    run_bash("echo out; echo err >&2");
    (void)run_process({"golden-no-such-program", {}, {}});
    EXPECT_EQ(open_descriptor_count(), before);
}

TEST(ProcessPosixTest, ChildHoldsNoOtherEndOfItsOwnPipes) {
    // A leaked copy of a pipe end in the child would keep its own output from ever ending.
    ProcessOutput output = run_bash("for f in /proc/$$/fd/*; do echo \"${f##*/} $(readlink \"$f\")\"; done");
    std::map<int, std::string> targets;
    std::istringstream lines(output.standard_output);
    int descriptor;
    std::string target;
    while (lines >> descriptor >> target) {
        targets[descriptor] = target;
    }
    ASSERT_TRUE(targets.count(0) && targets.count(1) && targets.count(2)) << output.standard_output;
    // Both ends of a pipe show the same link target, so a higher descriptor equal to one of the
    // first three would be a leftover end. Other descriptors bash may hold are allowed.
    for (const auto& [number, where] : targets) {
        if (number <= 2) {
            continue;
        }
        EXPECT_NE(where, targets[0]) << number;
        EXPECT_NE(where, targets[1]) << number;
        EXPECT_NE(where, targets[2]) << number;
    }
}

// ---- Time limits --------------------------------------------------------------------------------

using namespace std::chrono_literals;

ProcessOutput run_bash_within(std::string line, std::chrono::milliseconds limit) {
    return run_ok({"bash", {"-c", std::move(line)}, {}, limit});
}

// Gone, or a zombie that nothing has reaped yet (whoever inherited it may never do so).
bool has_ended(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string fields;
    // A process that is gone has no stat file, so a failed read counts as ended.
    if (!std::getline(stat, fields)) {
        return true;
    }
    // The name stands in parentheses and may itself hold blanks or a ')', so the last ')' is
    // taken. In "42 (sleep) Z 1" it is at 9, and the state letter at 11.
    const std::size_t name_end = fields.rfind(')');
    return name_end != std::string::npos && fields.substr(name_end + 2, 1) == "Z";
}

// A run of `line` cut short by its time limit, and how long it took. The limit starts at 300 ms and
// is doubled for as long as the run wrote nothing within it: a busy machine may take that long to
// get bash as far as its first command.
struct CutShortRun {
    ProcessOutput output;
    std::chrono::steady_clock::duration took;
};

CutShortRun run_bash_cut_short(const std::string& line) {
    std::chrono::milliseconds limit = 300ms;
    // The limits tried are 300, 600, 1200, 2400 and 4800 ms; the fifth result is returned even
    // when empty. The clock restarts with each try, so `took` covers only the run returned.
    for (int tries = 1;; ++tries, limit *= 2) {
        const auto started = std::chrono::steady_clock::now();
        ProcessOutput output = run_bash_within(line, limit);
        if (!output.standard_output.empty() || tries == 5) {
            return {std::move(output), std::chrono::steady_clock::now() - started};
        }
    }
}

// Polls for about 5 s at most, because a killed process may take a moment to disappear.
bool ends_soon(pid_t process) {
    for (int i = 0; i < 500 && !has_ended(process); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return has_ended(process);
}

TEST(ProcessPosixTest, EveryChildLeadsAProcessGroupOfItsOwn) {
    const std::string line = "echo \"$$ $(cut -d' ' -f5 /proc/$$/stat)\"";
    // Field 5 of the stat line is the process group. Runs with and without a time limit are both
    // checked, and the group must not be the test's own, or a group kill would hit the test too.
    for (const ProcessOutput& output : {run_bash(line), run_bash_within(line, 30s)}) {
        std::istringstream ids(output.standard_output);
        pid_t child = 0;
        pid_t group = 0;
        ASSERT_TRUE(ids >> child >> group);
        EXPECT_EQ(group, child);
        EXPECT_NE(group, ::getpgrp());
    }
}

TEST(ProcessPosixTest, ProcessStartedInTheBackgroundHoldingTheOutputIsKilledToo) {
    // Without the group kill, the background sleep would hold the output open for 100 s.
    const auto [output, took] = run_bash_cut_short("sleep 100 & echo $!; sleep 100");
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(output.timed_out);
    EXPECT_EQ(output.exit_code, -1);
    const pid_t background = std::stoi(output.standard_output);
    EXPECT_TRUE(ends_soon(background));
    // Cleans up after a failed check, so that no sleep stays behind.
    if (!has_ended(background)) {
        ::kill(background, SIGKILL);
    }
}

TEST(ProcessPosixTest, ChildThatClosedItsOutputIsStillWaitedForWithinTheLimit) {
    // Closing both streams gives the reader end of file while bash lives on. The end of output
    // must not be taken for the end of the child.
    const auto [output, took] = run_bash_cut_short("echo before; exec >&- 2>&-; sleep 100");
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(output.timed_out);
    EXPECT_EQ(output.standard_output, "before\n");
}

TEST(ProcessPosixTest, ProcessThatLeftTheGroupCannotHoldTheRunUpForLong) {
    // It is out of reach of the kill and keeps the output open; the run gives up on the output
    // a second after the kill.
    const auto [output, took] = run_bash_cut_short("setsid sh -c 'echo $$; exec sleep 30' & sleep 100");
    // `exec` keeps the process id, so the id printed is that of the 30 s sleep. A run that waited
    // for it would exceed these 10 s.
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(output.timed_out);
    const pid_t escaped = std::stoi(output.standard_output);
    EXPECT_FALSE(has_ended(escaped));
    ::kill(escaped, SIGKILL);
}

TEST(ProcessPosixTest, TimeLimitedRunsLeakNoDescriptors) {
    const std::size_t before = open_descriptor_count();
    // One run ends in time and one is killed, so both endings are covered.
    run_bash_within("echo out", 30s);
    run_bash_within("sleep 100", 100ms);
    EXPECT_EQ(open_descriptor_count(), before);
}

}  // namespace
}  // namespace golden::platform
