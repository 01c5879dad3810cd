// Running the tool: one prepared invocation (directly, or through bash -c when a case pipes text
// into it), and how the run ended, kept in the case's record (case_record.h). The tool is
// VELL_BINARY when set, else the project's build (suite_settings.h); a value that names no path on
// this system ends the case where it prepares a direct run. A run that cannot be started, that
// outlasts the GOLDEN_TOOL_TIMEOUT limit or that writes more than the GOLDEN_OUTPUT_LIMIT bound
// (default 256 MiB) ends the case at the case's call; unless GOLDEN_DIFF is off, a hint before the
// report of a run that cannot be started names the program tried and where its path came from (or
// that bash is needed), and shows the case's runs so far. Preparing or starting a run first ends
// the case on a failed check of the run before (case_record.h), so no tool runs after a failed
// check.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "harness/sandbox_home.h"
#include "platform/process.h"
#include "runner/source_position.h"

namespace golden {

// One prepared invocation; the case appends the tool's arguments one by one.
struct ToolCommand {
    platform::ProcessCommand process;
    // Run through bash -c: its exit status speaks for the last command of the line.
    bool shell_line = false;

    ToolCommand&& arg(std::string argument) && {
        process.arguments.push_back(std::move(argument));
        return std::move(*this);
    }
};

// A run's standard output, held once: the report of a failed check on it keeps the same bytes
// after the run has gone, and an output can be hundreds of megabytes.
class RunOutput {
public:
    RunOutput(std::string bytes = {}) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
    RunOutput(const char* bytes) : RunOutput(std::string(bytes)) {}

    const std::string& bytes() const { return *bytes_; }
    operator std::string_view() const { return *bytes_; }
    const std::shared_ptr<const std::string>& shared() const { return bytes_; }

private:
    std::shared_ptr<const std::string> bytes_;
};

// How one run ended: the exit code (-1 for a child ended by a signal, which `signalled` tells
// apart from a tool that returned -1) and both streams as bytes.
struct ToolRun {
    int status = 0;
    RunOutput standard_output;
    std::string standard_error;
    bool signalled = false;
    bool shell_line = false;
    std::size_t run_number = 0;  // in the case's record, from 1; 0 outside a running case
    // A signal or, on Windows, an NTSTATUS error code ended the tool: its status is no exit code,
    // and no golden exit code matches it, -1 or the crash's code included.
    std::optional<platform::Crash> crash = std::nullopt;

    int exit_code() const { return status; }
    std::string stderr_text() const;
    // The signal that bash says ended the last command of a shell line: bash exits with 128 plus
    // its number. Nothing for a run that is not a shell line, or whose status is no such number.
    std::optional<int> shell_reported_signal() const;
    // Ended by a signal, directly or as bash reports it: there is no exit code of the tool's own.
    bool ended_by_signal() const { return signalled || shell_reported_signal().has_value(); }
};

ToolCommand tool_command(const SandboxHome& home, const SourcePosition& at = SourcePosition::here());

// bash -c line, with VELL and LIVE naming the default tool, which the line runs as well.
ToolCommand shell_command(const SandboxHome& home, std::string line, const SourcePosition& at = SourcePosition::here());

// "echo '{echoed}' | {default tool} {tool_arguments}"
std::string echo_into_tool(std::string_view echoed, std::string_view tool_arguments,
                           const SourcePosition& at = SourcePosition::here());

// Runs the command to its end; on failure the case ends with "{message}: {reason}".
ToolRun run(const ToolCommand& command, std::string_view message, const SourcePosition& at = SourcePosition::here());

// A run out of time or over the output bound is killed all the same; only its failure is ignored.
void run_ignoring_errors(const ToolCommand& command, const SourcePosition& at = SourcePosition::here());

}  // namespace golden
