#include "harness/tool_run.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "harness/case_record.h"
#include "harness/failure_hint.h"
#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "harness/unified_diff.h"
#include "platform/utf8.h"
#include "runner/failure_report.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kShell = "bash";

// The limits every tool run gets, both read before the run starts: a refused time limit ends the
// case first.
struct RunLimits {
    std::optional<ToolTimeLimit> time;
    std::uint64_t output_bytes;
};

RunLimits run_limits(const SuiteSettings& settings, const SourcePosition& at) {
    return {settings.time_limit.or_end_case(at), settings.output_limit.or_end_case(at)};
}

platform::ProcessCommand limited(const platform::ProcessCommand& command, const RunLimits& limits) {
    platform::ProcessCommand bounded = command;
    if (limits.time) {
        bounded.time_limit = limits.time->limit;
    }
    bounded.output_limit = static_cast<std::size_t>(limits.output_bytes);
    return bounded;
}

// "`{program} {arguments}`", each word quoted as this platform's shell would need it.
std::string quoted_command(const platform::ProcessCommand& command) { return "`" + command_words(command) + "`"; }

// "; killed it and every process it started", and how many of those had left its process group,
// which the kill of the group missed and the census of its home found.
std::string killed_tail(std::size_t outside_group) {
    std::string tail = "; killed it and every process it started";
    if (outside_group > 0) {
        tail += " (" + std::to_string(outside_group) + " of them had left its process group and were found by the " +
                "sandbox home they use)";
    }
    return tail;
}

// "`{command}` did not finish within {limit} s (GOLDEN_TOOL_TIMEOUT); killed it and ..."
std::string timed_out_text(const platform::ProcessCommand& command, const ToolTimeLimit& limit,
                           std::size_t outside_group) {
    return quoted_command(command) + " did not finish within " + limit.text + " s (" +
           std::string(kToolTimeoutVariable) + ")" + killed_tail(outside_group);
}

// "`{command}` wrote more than {limit} bytes (GOLDEN_OUTPUT_LIMIT); killed it and ..."
std::string over_limit_text(const platform::ProcessCommand& command, std::uint64_t limit, std::size_t outside_group) {
    return quoted_command(command) + " wrote more than " + std::to_string(limit) + " bytes (" +
           std::string(kToolOutputLimitVariable) + ")" + killed_tail(outside_group);
}

// bash missing from the program search path is a setup to complete, where to get it included; one
// found but failing to start has a fault of its own, which the error after the hint names.
std::string shell_not_started_hint(const platform::IoError& error) {
    if (error.kind() != platform::ErrorKind::NotFound) {
        return "could not start the bash found on the program search path (PATH); the cases that run the tool "
               "directly run without it.\n";
    }
    return "could not run bash: the cases that pipe text into the tool run it through bash, which must be on the "
           "program search path (PATH); the cases that run the tool directly run without it.\n" +
           bash_source_lines() + "To run only those, add --skip deliver.\n";
}

// Before the report of a run that could not be started: which program was tried, where its path
// came from, and what to do about it.
std::string not_started_hint(const SuiteSettings& settings, const platform::ProcessCommand& command,
                             const platform::IoError& error) {
    const std::string& tried_bytes = command.program;
    const std::string tried = platform::is_valid_utf8(tried_bytes) ? tried_bytes : escape_for_display(tried_bytes);
    const std::string variable(kToolVariable);
    if (settings.tool_override && settings.tool.value() && command.program == utf8_bytes(*settings.tool.value())) {
        return "could not run the tool at " + tried + ", the path " + variable + " names.\nTo run another tool, set " +
               variable + "=/path/to/vell.\n";
    }
    if (command.program == utf8_bytes(default_tool_path_in(settings.project_root.path))) {
        return "could not run the tool at " + tried +
               ", the project's default build path.\n"
               "To point the suite elsewhere, set " +
               variable +
               "=/path/to/vell, build the tool there, or build the suite "
               "with -DVELL_PROJECT_ROOT=/path/to/the/tool/project.\n";
    }
    if (command.program == kShell) {
        return shell_not_started_hint(error);
    }
    return {};
}

std::size_t record_run(CaseRecord& record, const ToolCommand& command, const platform::ProcessOutput& output) {
    std::optional<int> exit_code;
    if (!output.signalled) {
        exit_code = output.exit_code;
    }
    return record.add_run({command.process, exit_code, stream_excerpt(output.standard_output),
                           stream_excerpt(output.standard_error), output.crash});
}

// The step before every tool command, prepared or run: a failed check pending ends the case first,
// so that no tool runs after it.
CaseRecord& next_tool_step() {
    CaseRecord& record = CaseRecord::running();
    record.before_tool_command();
    return record;
}

}  // namespace

std::string ToolRun::stderr_text() const { return platform::decode_utf8_lossy(standard_error); }

ToolCommand tool_command(const SandboxHome& home, const SourcePosition& at) {
    const fs::path& tool = next_tool_step().settings().tool.or_end_case(at);
    platform::ProcessCommand process{utf8_bytes(tool), {}, sandbox_environment(home, tool)};
    process.census_folder = home.path().native();
    return ToolCommand{std::move(process)};
}

std::optional<int> ToolRun::shell_reported_signal() const {
    constexpr int kSignalledBase = 128;
    if (!shell_line || signalled || status <= kSignalledBase ||
        status > kSignalledBase + platform::highest_signal_number()) {
        return std::nullopt;
    }
    return status - kSignalledBase;
}

ToolCommand shell_command(const SandboxHome& home, std::string line, const SourcePosition& at) {
    CaseRecord& record = next_tool_step();
    const fs::path tool = record.settings().default_tool(at);
    if (record.settings().tool_override) {
        record.note_shell_line_default_tool();
    }
    platform::ProcessCommand process{std::string(kShell), {"-c", std::move(line)}, sandbox_environment(home, tool)};
    process.census_folder = home.path().native();
    return ToolCommand{std::move(process), true};
}

std::string echo_into_tool(std::string_view echoed, std::string_view tool_arguments, const SourcePosition& at) {
    const fs::path tool = CaseRecord::running().settings().default_tool(at);
    return "echo '" + std::string(echoed) + "' | " + shell_word(path_text(tool)) + " " + std::string(tool_arguments);
}

ToolRun run(const ToolCommand& command, std::string_view message, const SourcePosition& at) {
    CaseRecord& record = next_tool_step();
    const RunLimits limits = run_limits(record.settings(), at);
    record.note_started(command.process);
    platform::Result<platform::ProcessOutput> output = platform::run_process(limited(command.process, limits));
    if (!output) {
        record.hint_before_failure(not_started_hint(record.settings(), command.process, output.error()));
        fail_case(std::string(message) + ": " + output.error().diagnostic(), at);
    }
    platform::ProcessOutput& finished = output.value();
    if (finished.timed_out || finished.output_limit_exceeded) {
        // The kill of the run's process group misses what left it; the home's census finds that.
        const std::size_t outside_group =
            record.end_processes_left_in(command.process.census_folder, LeftProcesses::named, at);
        record.hint_before_failure({});
        fail_case(std::string(message) + ": " +
                      (finished.timed_out ? timed_out_text(command.process, *limits.time, outside_group)
                                          : over_limit_text(command.process, limits.output_bytes, outside_group)),
                  at);
    }
    const std::size_t run_number = record_run(record, command, finished);
    return ToolRun{finished.exit_code,
                   std::move(finished.standard_output),
                   std::move(finished.standard_error),
                   finished.signalled,
                   command.shell_line,
                   run_number,
                   finished.crash};
}

void run_ignoring_errors(const ToolCommand& command, const SourcePosition& at) {
    CaseRecord& record = next_tool_step();
    const RunLimits limits = run_limits(record.settings(), at);
    record.note_started(command.process);
    platform::Result<platform::ProcessOutput> output = platform::run_process(limited(command.process, limits));
    if (output && !output.value().timed_out && !output.value().output_limit_exceeded) {
        record_run(record, command, output.value());
    }
}

}  // namespace golden
