// The checks the cases make on a tool run. Each takes the position of the case's call, which its
// failure report names, and is judged with the run's other checks when hints or update mode are on
// (case_runs.h): the case ends with the report of the first that failed.
#pragma once

#include <string_view>

#include "harness/tool_run.h"
#include "runner/source_position.h"

namespace golden {

// The exit code against {key}.exitcode; update mode may bring the file up to date.
void check_exit(const ToolRun& result, std::string_view key, const SourcePosition& at = SourcePosition::here());

// The standard output, byte for byte, against {key}.stdout; update mode may bring the file up to date.
void check_stdout(const ToolRun& result, std::string_view key, const SourcePosition& at = SourcePosition::here());

// The marker anywhere in the decoded standard error, letter case included; a failure reports
// `message` followed by that standard error.
void check_stderr_contains(const ToolRun& result, std::string_view marker, std::string_view message,
                           const SourcePosition& at = SourcePosition::here());

// A condition on what the run left behind; a failure reports "assertion failed: {condition}".
void check_after_run(const ToolRun& result, bool holds, std::string_view condition,
                     const SourcePosition& at = SourcePosition::here());

// The same for a path under the home that must exist, which the script of a kept home checks too.
void check_after_run(const ToolRun& result, const PathPresence& presence, std::string_view condition,
                     const SourcePosition& at = SourcePosition::here());

}  // namespace golden

// check_after_run positioned at the macro's name, with the condition's source text.
#define GOLDEN_CHECK_AFTER(result, condition) ::golden::check_after_run(result, condition, #condition)
