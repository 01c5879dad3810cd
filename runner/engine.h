// The run engine: runs the selected entries on named worker threads with captured output and
// drives the report through the run's events.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/result.h"
#include "runner/options.h"
#include "runner/run_report.h"
#include "runner/sharding.h"
#include "runner/test_entry.h"

namespace golden {

struct EngineSettings {
    // A test still running this long after it started gets one long-running notice.
    std::chrono::nanoseconds long_running_interval = std::chrono::seconds(60);
    // Of the selected entries, the run keeps this shard's only; run_registered reads it from the
    // environment.
    std::optional<TestShard> shard = std::nullopt;
};

// The worker count: --test-threads, else GOLDEN_TEST_THREADS (a bad value is a fatal stop), else
// the logical processor count, else 1.
std::size_t worker_count(const RunOptions& options, const platform::EnvLookup& env);

// Runs with a given report; returns the verdict or the output error.
platform::Result<bool> execute_run_with_report(const RunOptions& options, const std::vector<TestEntry>& entries,
                                               RunReport& report, std::size_t workers,
                                               const EngineSettings& settings = {});

// The entry operation: parses the arguments, prints help, lists or runs, and returns the process
// exit status (0 or 101) after writing any error line to standard error.
int run_registered(const std::vector<std::string>& arguments, const std::vector<TestEntry>& entries);

}  // namespace golden
