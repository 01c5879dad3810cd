// Bringing golden files up to date, and showing what changed, ahead of the golden checks.
//
// GOLDEN_UPDATE and GOLDEN_DIFF are read anew before each golden check, and only there: with both
// off, the checks read and report exactly as they would without these helpers; a failing output
// check (a diff) and a failing exit check (a hint) are the places that add text when GOLDEN_DIFF is
// unset.
#pragma once

#include <string_view>

#include "tests/tool_run.h"

namespace golden {

// In update mode, an exit-code file that would fail the check (missing, unreadable, not a number,
// or another code) takes the tool's code, so that the check that follows passes. A tool ended by a
// signal has no code to record, nor has a shell line whose status is bash's for a command ended by
// a signal (128 plus its number): the file stays as it is, with a line that says so.
void update_exit_golden(const ToolRun& result, std::string_view key);

// Ahead of an exit check that is about to fail on another code: unless GOLDEN_DIFF is off, names
// the golden file, the expected and the actual code, and the command line that accepts the new code.
void hint_exit_mismatch(const ToolRun& result, std::string_view key, int expected);

// Ahead of the output check of `key`. In update mode, a golden file that would fail the check
// takes the tool's output. Unless GOLDEN_DIFF is off, a check that is about to fail on differing
// bytes is preceded by a diff from the golden file to the output and the command line that
// accepts it.
void prepare_stdout_check(const ToolRun& result, std::string_view key);

}  // namespace golden
