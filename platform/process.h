// Runs a child process with piped standard streams and collects its exit status and output.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/crash.h"
#include "platform/result.h"

namespace golden::platform {

struct ProcessCommand {
    // A program name without a directory separator is looked up on the program search path (on
    // Windows passing over the WSL launcher bash.exe, whose Linux shell finds no program at a
    // Windows path).
    std::string program;
    std::vector<std::string> arguments;
    // Set on top of the inherited environment, in order; a variable of the same name is replaced.
    std::vector<std::pair<std::string, std::string>> environment;
    // When set, a run still going after this long is ended: the child and every process it started
    // are killed (see run_process). Unset, a run may take as long as it takes.
    std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
    // When set, the most bytes the run may write to standard output and standard error together:
    // one more ends it as a time limit does, and what it wrote up to the limit is kept.
    std::optional<std::size_t> output_limit = std::nullopt;
    // The folder whose census (kill_processes_in, home_processes.h) is to find what the run leaves
    // running. On Windows the run's job object is kept for it when processes it started outlive
    // the run; on Linux the census needs nothing from the run.
    std::filesystem::path census_folder = {};
};

struct ProcessOutput {
    int exit_code = 0;  // signed 32-bit exit code, -1 when the process was ended by a signal
    std::string standard_output;
    std::string standard_error;
    // The time limit ran out: the child and what it started were killed, exit_code is -1, and the
    // streams hold what was written up to then.
    bool timed_out = false;
    // The child was ended by a signal (POSIX only; exit_code is -1). A Windows child can return -1
    // itself, so the code alone never tells.
    bool signalled = false;
    // The run wrote more than the output limit: the child and what it started were killed,
    // exit_code is -1, and the streams hold the first bytes up to the limit.
    bool output_limit_exceeded = false;
    // The child crashed: ended by a signal (POSIX), or with an NTSTATUS error code (Windows); unset
    // for a run that was killed, which timed_out or output_limit_exceeded tells.
    std::optional<Crash> crash = std::nullopt;
};

// Standard input is a pipe closed at once (the child reads end of file); standard output and
// standard error are drained concurrently to end of file; then the child is waited for. Failing to
// start or wait for the child is an error; a read error on one of the output pipes yields an empty
// string for that stream.
//
// The child runs in a process group of its own (POSIX) or a job object (Windows), so that it can be
// killed with everything it starts: by the register of live resources when the run ends early, and
// on expiry of the time limit. With a time limit, the run (draining and waiting included) must end
// within it. On POSIX a descendant that left the group (setsid, setpgid) is out of reach; if such a
// process still holds an output pipe a second after the kill, the pipe is abandoned and the run
// returns with what was read. A process group of its own also means that a terminal's Ctrl-C no
// longer reaches the child; the termination handling passes it on.
//
// With an output limit, what is read beyond it is dropped, the run is killed as a run out of time
// is, and the output pipes are closed at once, so that the memory a run takes stays bounded
// whatever it writes.
Result<ProcessOutput> run_process(const ProcessCommand& command);

// The highest signal number of the system that bash runs on here: bash reports a command that a
// signal ended as 128 plus that signal's number. On POSIX the system's own (SIGRTMAX); on Windows
// that of the POSIX layer bash is built on there (MSYS2 or Cygwin): 64.
int highest_signal_number();

}  // namespace golden::platform
