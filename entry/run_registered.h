// The entry operation of a suite: everything between the process's arguments and its exit status.
#pragma once

#include <string>
#include <vector>

#include "runner/test_entry.h"

namespace golden {

// Parses the arguments (the invocation name first), prints help, lists or runs the entries
// through the report the options chose, and returns the process exit status (0 or 101) after
// writing any error line to standard error.
int run_registered(const std::vector<std::string>& arguments, const std::vector<TestEntry>& entries);

}  // namespace golden
