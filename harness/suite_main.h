// The golden suite's start and end: what the process sets up before it reads its arguments, and
// its registered cases run with a record each. The harness owns what the cases of one process
// share (case_record.h): the settings read from the environment when it starts, the golden files
// its cases read, the homes it keeps.
#pragma once

#include <string>
#include <vector>

#include "runner/source_position.h"

namespace golden {

// Names the main thread, takes over the termination requests (a failure to do so stops the process,
// reported at `at`), and installs output capture and the report of an end by std::terminate.
void prepare_golden_suite(const SourcePosition& at = SourcePosition::here());

// Hands the arguments and the registered cases to the entry and ends the process with its status.
[[noreturn]] void run_golden_suite(const std::vector<std::string>& arguments);

}  // namespace golden
