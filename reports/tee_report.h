// One run seen by two reports: every event goes to the primary report, then to the secondary one.
// The primary report gives the verdict; the secondary one only records (a copy of the results in
// a file, say).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "runner/run_report.h"

namespace golden {

class TeeReport final : public RunReport {
public:
    TeeReport(std::unique_ptr<RunReport> primary, std::unique_ptr<RunReport> secondary);

    // Both reports get every event even when the primary one fails on it, so that neither misses
    // the end of the run because of the other; the primary report's error wins.
    platform::Status listing_started() override;
    platform::Status test_listed(const TestEntry& entry, std::string_view kind) override;
    platform::Status listing_finished(const ListingCounts& counts) override;
    platform::Status run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    platform::Status test_started(const TestEntry& entry) override;
    platform::Status test_long_running(const TestEntry& entry) override;
    platform::Status test_finished(const TestEntry& entry, const TestOutcome& outcome,
                                   const std::optional<Duration>& elapsed, std::string_view captured,
                                   const RunSummary& summary) override;
    platform::Result<bool> run_finished(const RunSummary& summary) override;

private:
    template <typename Event>
    platform::Status to_both(Event event);

    std::unique_ptr<RunReport> primary_;
    std::unique_ptr<RunReport> secondary_;
};

}  // namespace golden
