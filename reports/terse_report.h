// The compact console report: a coloured mark per passed or ignored test, wrapped with a progress
// count, and a line of its own for each failed test.
#pragma once

#include <cstddef>

#include "reports/report_sink.h"
#include "runner/run_report.h"

namespace golden {

class TerseReport final : public RunReport {
public:
    explicit TerseReport(ReportSink sink);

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
    platform::Status write_mark(std::string_view mark, TerminalColor color);
    platform::Status write_failure_line(const TestEntry& entry);
    platform::Status write_progress();

    ReportSink sink_;
    std::size_t done_count_ = 0;
    std::size_t column_ = 0;
    std::size_t total_count_ = 0;
};

}  // namespace golden
