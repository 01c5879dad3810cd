// --list: names the selected entries through a report instead of running them.
#pragma once

#include <vector>

#include "platform/result.h"
#include "runner/options.h"
#include "runner/run_report.h"
#include "runner/test_entry.h"

namespace golden {

platform::Status list_cases(const RunOptions& options, const std::vector<TestEntry>& entries, RunReport& report);

}  // namespace golden
