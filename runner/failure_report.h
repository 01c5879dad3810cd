// Failure reports: the one way a case ends on a failed check, and the way the runner ends the
// whole process on a condition it cannot continue from.
//
//   \n
//   thread '{name}' ({os thread id}) panicked at {file}:{line}:{col}:\n
//   {message}\n
//   note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n
//
// The note appears in the first report of the process only (and never while backtraces are on).
// A report goes into the calling thread's capture buffer when one is installed, else to standard
// error. {file} is printed relative to the project root when the compiler gave it in full
// ("tests/golden_vell.cpp", "runner/engine.cpp"). GOLDEN_BACKTRACE (read once, at the first
// report): unset or "0" off, "full" every frame, anything else a short backtrace.
#pragma once

#include <string>
#include <string_view>

#include "runner/source_position.h"

namespace golden {

// What a failed check throws. `message` holds the message lines alone (no header, no note); the
// runner matches it against an entry's expected failure text.
struct CaseFailure {
    std::string message;
};

// Writes the report for the calling thread and returns; used by fail_case and fatal_stop, and by
// the runner for failures that did not come through fail_case.
void write_failure_report(std::string_view message, const SourcePosition& position);

// Writes the report and ends the running case by throwing CaseFailure.
[[noreturn]] void fail_case(std::string message, const SourcePosition& position);

// Writes the report (thread named as the calling thread, "main" for the runner) and ends the
// process with exit status 101 at once, running no destructors. A calling thread that captures
// its output first shows the captured bytes on standard output; the report goes to standard error.
[[noreturn]] void fatal_stop(std::string_view message, const SourcePosition& position = SourcePosition::here());

}  // namespace golden
