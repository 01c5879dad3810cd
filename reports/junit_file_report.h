// The JUnit document of a run, also written to the file that XML_OUTPUT_FILE names, whatever the
// console shows: test runners that collect results set that variable and read the file afterwards.
#pragma once

#include <memory>
#include <string_view>

#include "platform/env.h"
#include "platform/result.h"
#include "runner/run_report.h"

namespace golden {

inline constexpr std::string_view kJunitFileVariable = "XML_OUTPUT_FILE";

// `console` itself when the variable is unset or empty. Otherwise creates the file (truncating
// one that exists; its directory must exist) and returns a report that gives every event to
// `console` first, then to a JUnit report writing to the file; the verdict is the console's.
// Errors, when creating the file and when writing it later, name the variable and the path.
platform::Result<std::unique_ptr<RunReport>> with_junit_file(std::unique_ptr<RunReport> console,
                                                             const platform::EnvLookup& env);

}  // namespace golden
