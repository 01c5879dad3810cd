// What a run tests, for the results file, so that a run against another tool or other golden files
// than intended shows it: the tool's path and where it came from, the golden folder, the project
// root.
#pragma once

#include <vector>

#include "harness/suite_settings.h"
#include "runner/run_report.h"

namespace golden {

// tool: VELL_BINARY as given, or the project's default build; tool_source: "VELL_BINARY" or
// "default"; with VELL_BINARY set, shell_line_tool: the default build, which the shell lines run
// all the same; golden_dir and project_root: the run's, as GOLDEN_PROJECT_ROOT or the built-in root
// makes them (a refused GOLDEN_PROJECT_ROOT as given). Paths as text, parts that are not valid
// UTF-8 shown as U+FFFD.
std::vector<RunProperty> tested_run_properties(const SuiteSettings& settings);

}  // namespace golden
