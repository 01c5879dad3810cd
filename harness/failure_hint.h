// The hint before a failure report, unless GOLDEN_DIFF is off: what each failed check found (how an
// output differs from its golden file), the case's runs so far, and what to do about them, such as
// the command line that accepts what the tool did. Before a failure that is no check (a tool that
// did not start or ran out of time, a home that could not be made), a few lines on its cause and
// the runs.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/failed_check.h"
#include "harness/suite_settings.h"
#include "platform/process.h"
#include "runner/captured_text.h"

namespace golden {

inline constexpr std::size_t kStreamExcerptBytes = 2048;

// The part of a stream the record keeps: all of it when it is short, else its first and last
// kStreamExcerptBytes (each cut to whole UTF-8 sequences) and how many bytes lie between.
struct StreamExcerpt {
    std::string head;
    std::string tail;
    std::size_t left_out = 0;
};

StreamExcerpt stream_excerpt(std::string_view bytes);

// Each line of the excerpt as the diff escapes it, after "    | ", and "    \\ No newline at end of
// file" after a last line without one; the bytes left out of a long stream are said where they
// were. Empty for an empty stream.
std::string stream_display(const StreamExcerpt& excerpt);

// A run as the hint shows it.
struct RecordedRun {
    platform::ProcessCommand command;
    std::optional<int> exit_code;  // unset for a run ended by a signal
    StreamExcerpt standard_output;
    StreamExcerpt standard_error;
    std::optional<platform::Crash> crash = std::nullopt;  // a signal or NTSTATUS error that ended it
};

// The command line as a user pastes it into this platform's shell: the variables set for the run,
// the program and its arguments, each word quoted when it needs to be; on Windows a line for
// cmd.exe (cmd_command_line). Implemented once per platform.
std::string pasteable_command(const platform::ProcessCommand& command);

// "The runs of {case} so far, in a home that is ...", whether the home is kept for the failed case
// (GOLDEN_KEEP_HOMES) or removed, and each run: its command line, how it ended, both streams; for
// a home that is removed, how to keep it. Empty before the first run.
std::string runs_text(std::string_view case_name, const std::vector<RecordedRun>& runs, const SuiteSettings& settings);

// The parts of the command line that runs cases again in update mode.
struct AcceptInvocation {
    std::optional<std::string> tool_override;  // the tool variable's bytes, when set
    std::optional<std::string> project_root;   // the project root variable's bytes, when set
    std::string program;                       // this executable, as the platform's shell names it
    std::vector<std::string> case_names;       // each selected by its exact name
};

// "VELL_BINARY=… GOLDEN_PROJECT_ROOT=… GOLDEN_UPDATE=1 {program} --exact {case}… --show-output", each
// word quoted for a POSIX shell (bytes that are not text in bash's $'…' form).
std::string posix_accept_command(const AcceptInvocation& invocation);

// The same for cmd.exe: a shell of its own, so that the variables hold for that one run, and every
// value as it is (cmd_command_line).
std::string cmd_accept_command(const AcceptInvocation& invocation);

// The same for PowerShell: the variables set around the one run and given back their values after.
std::string powershell_accept_command(const AcceptInvocation& invocation);

// The lines that accept what the tool did in the cases named, in one run with this run's tool
// override and project root, each indented by four blanks: one command on POSIX, the cmd.exe and
// the PowerShell forms on Windows. Implemented once per platform.
std::string accept_command_lines(const std::vector<std::string>& case_names, const SuiteSettings& settings);

// Why the failed checks of a run are not for update mode to accept, as the hint says it, in a line:
// an earlier run that no check judges did not succeed, the tool ended without an exit code, or a
// check fails that no golden file records. Nothing when update mode may accept them all.
std::optional<std::string> acceptance_refusal(const std::vector<RecordedRun>& runs,
                                              const std::vector<FailedCheck>& failures);

// Where a user gets bash when none is on the program search path, as lines ending in a line feed:
// nothing on POSIX, where the system's own packages have it; on Windows the ports of bash that can
// run a Windows tool. Implemented once per platform.
std::string bash_source_lines();

// Names as a sentence lists them: "a", "a and b", "a, b and c".
std::string joined_with_and(const std::vector<std::string>& names);

// How a run's standard output differs from its golden file: "differs only in line endings" when
// that is all, else the diff from the golden file to the output.
std::string output_mismatch(std::string_view golden, std::string_view actual, std::string_view golden_name);

// What the check found, as one or more lines ending in a line feed: "{path} holds exit code 0; the
// tool exited with 2.\n", or the diff of an output.
std::string mismatch_text(const FailedCheck& failed);

// The same as a text that writes itself: the diff of a whole output is never held.
std::shared_ptr<const TextSource> mismatch_source(const FailedCheck& failed);

// The POSIX command that copies the files named (all of them for "*") from a CI artifact of the
// actual values over the golden files of a checkout, and shows the change.
std::string copy_from_artifact_command(const std::vector<std::string>& file_names);

// The hint before the report of the first of a run's failed checks: every mismatch, the runs so
// far, and what to do about them: the command that accepts them, on CI instead how to accept the
// actual values saved (`saved_values`, the names of the files saved in the folder), and, with a
// folder for them, what became of them there. Written in pieces: a diff of a large output is not
// copied to join the others. Returns the mismatch lines, their first 4096 bytes when longer (cut at
// a line end, then "... {n} bytes left out ..."), to lead the failure's annotation.
std::string print_check_hint(std::string_view case_name, const std::vector<RecordedRun>& runs,
                             const std::vector<FailedCheck>& failures, const SuiteSettings& settings,
                             const std::vector<std::string>& saved_values = {});

}  // namespace golden
