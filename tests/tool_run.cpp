/*
 * Builds the commands a case runs, runs them, and turns the outcome into a ToolRun or a failed
 * case. A case first gets a ToolCommand, for the tool itself or for a bash line, and hands it to
 * run(), which reads the time limit, starts the process and records the finished run in case_runs.
 * A run that cannot start or that exceeds its limit is not recorded, and in run() it ends the
 * case. Settings are read from the environment at each use and not cached here.
 */
#include "tests/tool_run.h"

#include <chrono>
#include <optional>

#include "platform/debug_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runner/failure_report.h"
#include "tests/case_runs.h"
#include "tests/project_paths.h"
#include "tests/shell_word.h"
#include "tests/tool_time_limit.h"
#include "tests/unified_diff.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kShell = "bash";

// GOLDEN_TOOL_TIMEOUT as given, and the limit it sets on every tool run.
struct ToolTimeLimit {
    // Kept beside the parsed value so that a time-out message repeats the setting as the user
    // wrote it: "0.5" is reported as 0.5 s, not as 500 ms.
    std::string text;
    std::chrono::milliseconds limit;
};

// Read anew for every run, like VELL_BINARY; unset means no limit. A value that is not a limit
// ends the case rather than the run, so that every case reports it where it runs the tool.
std::optional<ToolTimeLimit> tool_time_limit(const SourcePosition& at) {
    // Bytes that are not text are no limit either, and are refused like any other non-limit.
    const std::optional<std::string> text = platform::env_bytes(kToolTimeoutVariable);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<std::chrono::milliseconds> limit = parse_tool_timeout(*text);
    if (!limit) {
        // The return below dereferences the empty limit unless fail_case leaves the function, so
        // it must not return.
        fail_case(std::string(kToolTimeoutVariable) + " must be a number of seconds greater than 0 and at most " +
                      std::to_string(kLongestToolTimeoutSeconds) + ", such as 30 or 0.5; got " +
                      platform::debug_quoted(platform::decode_utf8_lossy(*text)),
                  at);
    }
    return ToolTimeLimit{*text, *limit};
}

// Works on a copy, so the caller's command can be run again under whatever limit is then set, and
// the command that gets recorded is the one the case built. Without a limit the copy is unchanged.
platform::ProcessCommand limited(const platform::ProcessCommand& command, const std::optional<ToolTimeLimit>& limit) {
    platform::ProcessCommand bounded = command;
    if (limit) {
        bounded.time_limit = limit->limit;
    }
    return bounded;
}

// "`{program} {arguments}` did not finish within {limit} s (GOLDEN_TOOL_TIMEOUT); ...", each word
// quoted as a shell would need it.
std::string timed_out_text(const platform::ProcessCommand& command, const ToolTimeLimit& limit) {
    std::string text = "`";
    text += shell_word(platform::decode_utf8_lossy(command.program));
    for (const std::string& argument : command.arguments) {
        text += ' ';
        text += shell_word(platform::decode_utf8_lossy(argument));
    }
    text += "` did not finish within ";
    text += limit.text;
    text += " s (";
    text += kToolTimeoutVariable;
    text += "); killed it and every process it started";
    return text;
}

// Before the report of a run that could not be started: which program was tried, where its path
// came from, and what to do about it.
std::string not_started_hint(const platform::ProcessCommand& command) {
    const std::string& tried_bytes = command.program;
    const std::string tried = platform::is_valid_utf8(tried_bytes) ? tried_bytes : escape_for_display(tried_bytes);
    // The override is tested before the default path: if VELL_BINARY happens to name the default
    // build, the hint still points to the variable that chose it. The comparison works because
    // tool_command fills in the program with the same utf8_bytes(tool_path()).
    if (platform::env_bytes(kToolOverrideVariable) && command.program == utf8_bytes(tool_path())) {
        return "could not run the tool at " + tried +
               ", the path VELL_BINARY names.\nTo run another tool, set VELL_BINARY=/path/to/vell.\n";
    }
    if (command.program == utf8_bytes(default_tool_path())) {
        return "could not run the tool at " + tried +
               ", the project's default build path.\n"
               "To point the suite elsewhere, set VELL_BINARY=/path/to/vell, build the tool there, or build the suite "
               "with -DVELL_PROJECT_ROOT=/path/to/the/tool/project.\n";
    }
    if (command.program == kShell) {
        return "could not run bash: the cases that pipe text into the tool run it through bash, which must be on the "
               "program search path (PATH); the cases that run the tool directly run without it.\n";
    }
    // Some other program was tried, so there is no advice to give and the failure report stands
    // alone.
    return {};
}

// Gives case_runs the command, the exit code and excerpts of both streams, and returns the number
// it assigns. The exit code stays empty for a run ended by a signal, so that no number is mistaken
// for one.
std::size_t record_run(const ToolCommand& command, const platform::ProcessOutput& output) {
    std::optional<int> exit_code;
    if (!output.signalled) {
        exit_code = output.exit_code;
    }
    return case_runs::add_run(
        {command.process, exit_code, stream_excerpt(output.standard_output), stream_excerpt(output.standard_error)});
}

}  // namespace

fs::path tool_path(const SourcePosition& at) {
    const std::optional<std::string> override_bytes = platform::env_bytes(kToolOverrideVariable);
    if (!override_bytes) {
        return default_tool_path();
    }
    std::optional<fs::path> override_path = platform::path_from_bytes(*override_bytes);
    if (!override_path) {
        fail_case(std::string(kToolOverrideVariable) + " is " +
                      platform::debug_quoted(platform::decode_utf8_lossy(*override_bytes)) +
                      ", which names no path on this system",
                  at);
    }
    // Reached only with a path, since fail_case ends the case when the override's bytes cannot
    // form one.
    return std::move(*override_path);
}

std::string ToolRun::stderr_text() const { return platform::decode_utf8_lossy(standard_error); }

ToolCommand tool_command(const SandboxHome& home, const SourcePosition& at) {
    // Comes before tool_path, which can end the case; the other functions here that build or run a
    // command also settle first.
    case_runs::settle();
    const fs::path tool = tool_path(at);
    // The argument list starts empty; the case appends to it with arg().
    return ToolCommand{platform::ProcessCommand{utf8_bytes(tool), {}, sandbox_environment(home, tool)}};
}

// Bash receives the whole line as the single argument after -c, so pipes and quotes in it are the
// shell's to interpret.
ToolCommand shell_command(const SandboxHome& home, std::string line) {
    case_runs::settle();
    return ToolCommand{platform::ProcessCommand{
        std::string(kShell), {"-c", std::move(line)}, sandbox_environment(home, default_tool_path())}};
}

// The tool comes last in the pipeline because bash reports the last command's status, which makes
// the run's exit code the tool's and not echo's. The arguments are left unquoted for the shell to
// split: "deliver recvr senderid" reaches the tool as three words. echo adds a line feed to the
// text.
std::string echo_into_tool(std::string_view echoed, std::string_view tool_arguments) {
    return "echo '" + std::string(echoed) + "' | " + shell_word(path_text(default_tool_path())) + " " +
           std::string(tool_arguments);
}

ToolRun run(const ToolCommand& command, std::string_view message, const SourcePosition& at) {
    case_runs::settle();
    const std::optional<ToolTimeLimit> limit = tool_time_limit(at);
    platform::Result<platform::ProcessOutput> output = platform::run_process(limited(command.process, limit));
    if (!output) {
        // The hint has to be handed over before fail_case, which ends the case.
        case_runs::hint_before_failure(not_started_hint(command.process));
        fail_case(std::string(message) + ": " + output.error().diagnostic(), at);
    }
    platform::ProcessOutput& finished = output.value();
    if (finished.timed_out) {
        // The program did start, so the advice of not_started_hint does not apply and the hint is
        // empty.
        case_runs::hint_before_failure({});
        // Dereferencing the limit relies on timed_out being set only for a command that was given
        // one.
        fail_case(std::string(message) + ": " + timed_out_text(command.process, *limit), at);
    }
    // Must precede the return below, which moves both streams out of the output that the excerpts
    // are taken from.
    const std::size_t run_number = record_run(command, finished);
    return ToolRun{finished.exit_code, std::move(finished.standard_output), std::move(finished.standard_error),
                   finished.signalled, run_number};
}

// For steps whose outcome the case does not judge, such as stopping a listener at the end. A
// failed start or a time-out is dropped without a record, but an invalid GOLDEN_TOOL_TIMEOUT still
// ends the case, because tool_time_limit reports it itself.
void run_ignoring_errors(const ToolCommand& command, const SourcePosition& at) {
    case_runs::settle();
    platform::Result<platform::ProcessOutput> output =
        platform::run_process(limited(command.process, tool_time_limit(at)));
    if (output && !output.value().timed_out) {
        record_run(command, output.value());
    }
}

}  // namespace golden
