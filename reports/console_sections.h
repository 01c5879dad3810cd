// The pieces of console output that the pretty and the terse report share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "reports/report_sink.h"
#include "runner/outcome.h"
#include "runner/summary.h"
#include "runner/test_entry.h"

namespace golden {

// "{name}: {kind}\n"
platform::Status write_listed_line(ReportSink& sink, const TestEntry& entry, std::string_view kind);

// "\nrunning {count} test(s)[ (shuffle seed: {seed})]\n"
platform::Status write_run_started(ReportSink& sink, std::size_t test_count, std::optional<std::uint64_t> shuffle_seed);

// "test {name} has been running for over 60 seconds\n"
platform::Status write_long_running_notice(ReportSink& sink, const TestEntry& entry);

// "test {name} ... " or "test {name} - {mode} ... "
std::string test_line_prefix(const TestEntry& entry);

// The header, the captured output of every listed test that printed something, the header again
// and the names in byte order.
platform::Status write_result_section(ReportSink& sink, const std::vector<EntryOutput>& list, std::string_view title);

// "\ntest result: ok|FAILED. {counts}; finished in {t}s\n\n"
platform::Status write_closing_line(ReportSink& sink, const RunSummary& summary);

// Seconds with two decimals: 0.00, 12.35.
std::string format_run_time(Duration run_time);

}  // namespace golden
