// The run engine: runs the selected entries on named worker threads with captured output and
// drives the report through the run's events.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/result.h"
#include "runner/options.h"
#include "runner/run_report.h"
#include "runner/sharding.h"
#include "runner/summary.h"
#include "runner/test_entry.h"

namespace golden {

struct EngineSettings {
    // A test still running this long after it started gets one long-running notice.
    std::chrono::nanoseconds long_running_interval = std::chrono::seconds(60);
    // Of the selected entries, the run keeps this shard's only; the entry operation reads it from
    // the environment.
    std::optional<TestShard> shard = std::nullopt;
    // Handed to the reports with the run's start.
    std::vector<RunProperty> properties = {};
    // Called once every test has ended and before the run's end goes to the report: what the tests
    // handed over to be finished later is finished there.
    std::function<void()> after_last_test = {};
};

// Runs with a given report; returns the run's counts, the same the report got with the run's end
// (their verdict is the run's), or the report's output error.
platform::Result<RunSummary> execute_run_with_report(const RunOptions& options, const std::vector<TestEntry>& entries,
                                                     RunReport& report, std::size_t workers,
                                                     const EngineSettings& settings = {});

}  // namespace golden
