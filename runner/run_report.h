// The event interface between the runner and the report formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/result.h"
#include "runner/outcome.h"
#include "runner/summary.h"
#include "runner/test_entry.h"

namespace golden {

struct ListingCounts {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
};

class RunReport {
public:
    virtual ~RunReport() = default;

    virtual platform::Status listing_started() = 0;
    virtual platform::Status test_listed(const TestEntry& entry, std::string_view kind) = 0;
    virtual platform::Status listing_finished(const ListingCounts& counts) = 0;
    virtual platform::Status run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) = 0;
    virtual platform::Status test_started(const TestEntry& entry) = 0;
    virtual platform::Status test_long_running(const TestEntry& entry) = 0;
    // `summary` is the state before this outcome is counted.
    virtual platform::Status test_finished(const TestEntry& entry, const TestOutcome& outcome,
                                           const std::optional<Duration>& elapsed, std::string_view captured,
                                           const RunSummary& summary) = 0;
    // Returns the verdict: true when no test failed.
    virtual platform::Result<bool> run_finished(const RunSummary& summary) = 0;
};

}  // namespace golden
