#include "harness/tool_run.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/debug_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runner/failure_report.h"
#include "harness/case_runs.h"
#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "harness/tool_output_limit.h"
#include "harness/tool_time_limit.h"
#include "harness/unified_diff.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kShell = "bash";

// GOLDEN_TOOL_TIMEOUT as given, and the limit it sets on every tool run.
struct ToolTimeLimit {
    std::string text;
    std::chrono::milliseconds limit;
};

// Ends the case at a limit's variable whose value is not such a limit: "{variable} must be a number
// of {unit} greater than 0 and at most {largest}, such as {examples}; got {value}".
[[noreturn]] void refuse_limit(std::string_view variable, std::string_view unit, std::uint64_t largest,
                               std::string_view examples, const std::string& value, const SourcePosition& at) {
    fail_case(std::string(variable) + " must be a number of " + std::string(unit) + " greater than 0 and at most " +
                  std::to_string(largest) + ", such as " + std::string(examples) + "; got " +
                  platform::debug_quoted(platform::decode_utf8_lossy(value)),
              at);
}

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
        refuse_limit(kToolTimeoutVariable, "seconds", kLongestToolTimeoutSeconds, "30 or 0.5", *text, at);
    }
    return ToolTimeLimit{*text, *limit};
}

// GOLDEN_OUTPUT_LIMIT, read anew for every run; unset means the default bound. A value that is not
// a bound ends the case, as a malformed time limit does.
std::uint64_t tool_output_limit(const SourcePosition& at) {
    const std::optional<std::string> text = platform::env_bytes(kToolOutputLimitVariable);
    if (!text) {
        return kDefaultToolOutputLimit;
    }
    const std::optional<std::uint64_t> limit = parse_tool_output_limit(*text);
    if (!limit) {
        refuse_limit(kToolOutputLimitVariable, "bytes", kLargestToolOutputLimit, "1048576", *text, at);
    }
    return *limit;
}

// The limits every tool run gets, both read before the run starts.
struct RunLimits {
    std::optional<ToolTimeLimit> time;
    std::uint64_t output_bytes;
};

RunLimits run_limits(const SourcePosition& at) { return {tool_time_limit(at), tool_output_limit(at)}; }

platform::ProcessCommand limited(const platform::ProcessCommand& command, const RunLimits& limits) {
    platform::ProcessCommand bounded = command;
    if (limits.time) {
        bounded.time_limit = limits.time->limit;
    }
    bounded.output_limit = static_cast<std::size_t>(limits.output_bytes);
    return bounded;
}

// "`{program} {arguments}`", each word quoted as a shell would need it.
std::string quoted_command(const platform::ProcessCommand& command) {
    std::string text = "`";
    text += shell_word(platform::decode_utf8_lossy(command.program));
    for (const std::string& argument : command.arguments) {
        text += ' ';
        text += shell_word(platform::decode_utf8_lossy(argument));
    }
    return text + "`";
}

constexpr std::string_view kKilledTail = "; killed it and every process it started";

// "`{command}` did not finish within {limit} s (GOLDEN_TOOL_TIMEOUT); killed it and ..."
std::string timed_out_text(const platform::ProcessCommand& command, const ToolTimeLimit& limit) {
    return quoted_command(command) + " did not finish within " + limit.text + " s (" +
           std::string(kToolTimeoutVariable) + ")" + std::string(kKilledTail);
}

// "`{command}` wrote more than {limit} bytes (GOLDEN_OUTPUT_LIMIT); killed it and ..."
std::string over_limit_text(const platform::ProcessCommand& command, std::uint64_t limit) {
    return quoted_command(command) + " wrote more than " + std::to_string(limit) + " bytes (" +
           std::string(kToolOutputLimitVariable) + ")" + std::string(kKilledTail);
}

// Before the report of a run that could not be started: which program was tried, where its path
// came from, and what to do about it.
std::string not_started_hint(const platform::ProcessCommand& command) {
    const std::string& tried_bytes = command.program;
    const std::string tried = platform::is_valid_utf8(tried_bytes) ? tried_bytes : escape_for_display(tried_bytes);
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
    return {};
}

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
    return std::move(*override_path);
}

std::string ToolRun::stderr_text() const { return platform::decode_utf8_lossy(standard_error); }

ToolCommand tool_command(const SandboxHome& home, const SourcePosition& at) {
    case_runs::settle();
    const fs::path tool = tool_path(at);
    return ToolCommand{platform::ProcessCommand{utf8_bytes(tool), {}, sandbox_environment(home, tool)}};
}

std::optional<int> ToolRun::shell_reported_signal() const {
    constexpr int kSignalledBase = 128;
    if (!shell_line || signalled || status <= kSignalledBase ||
        status > kSignalledBase + platform::highest_signal_number()) {
        return std::nullopt;
    }
    return status - kSignalledBase;
}

ToolCommand shell_command(const SandboxHome& home, std::string line) {
    case_runs::settle();
    return ToolCommand{
        platform::ProcessCommand{
            std::string(kShell), {"-c", std::move(line)}, sandbox_environment(home, default_tool_path())},
        true};
}

std::string echo_into_tool(std::string_view echoed, std::string_view tool_arguments) {
    return "echo '" + std::string(echoed) + "' | " + shell_word(path_text(default_tool_path())) + " " +
           std::string(tool_arguments);
}

ToolRun run(const ToolCommand& command, std::string_view message, const SourcePosition& at) {
    case_runs::settle();
    const RunLimits limits = run_limits(at);
    case_runs::note_started(command.process);
    platform::Result<platform::ProcessOutput> output = platform::run_process(limited(command.process, limits));
    if (!output) {
        case_runs::hint_before_failure(not_started_hint(command.process));
        fail_case(std::string(message) + ": " + output.error().diagnostic(), at);
    }
    platform::ProcessOutput& finished = output.value();
    if (finished.timed_out) {
        case_runs::hint_before_failure({});
        fail_case(std::string(message) + ": " + timed_out_text(command.process, *limits.time), at);
    }
    if (finished.output_limit_exceeded) {
        case_runs::hint_before_failure({});
        fail_case(std::string(message) + ": " + over_limit_text(command.process, limits.output_bytes), at);
    }
    const std::size_t run_number = record_run(command, finished);
    return ToolRun{finished.exit_code,
                   std::move(finished.standard_output),
                   std::move(finished.standard_error),
                   finished.signalled,
                   command.shell_line,
                   run_number};
}

void run_ignoring_errors(const ToolCommand& command, const SourcePosition& at) {
    case_runs::settle();
    const RunLimits limits = run_limits(at);
    case_runs::note_started(command.process);
    platform::Result<platform::ProcessOutput> output = platform::run_process(limited(command.process, limits));
    if (output && !output.value().timed_out && !output.value().output_limit_exceeded) {
        record_run(command, output.value());
    }
}

}  // namespace golden
