// The checks the cases share, beside the general ones of runner/checks.h. Each takes the position
// of the case's call, which its failure report names.
#pragma once

#include <string_view>

#include "runner/source_position.h"
#include "tests/tool_run.h"

namespace golden {

// The exit code against {key}.exitcode (brought up to date first in update mode).
void check_exit(const ToolRun& result, std::string_view key, const SourcePosition& at = SourcePosition::here());

// The marker anywhere in the decoded standard error, letter case included; a failure reports
// `message` followed by that standard error.
void check_stderr_contains(const ToolRun& result, std::string_view marker, std::string_view message,
                           const SourcePosition& at = SourcePosition::here());

}  // namespace golden
