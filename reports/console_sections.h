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
#include "runner/run_report.h"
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

// One test in a section of the closing report: its name, its captured output, and for a failure
// with a message of the runner's own, "note: {message}" after the output.
struct SectionEntry {
    std::string name;
    CapturedOutput output;
    std::string note;
};

// The sections that the pretty and the terse report close a run with, collected as tests finish.
// The outputs of passed tests are kept only when they are to be shown.
class ResultSections {
public:
    explicit ResultSections(bool show_output) : show_output_(show_output) {}

    void add(const TestFinished& event);

    bool show_output() const { return show_output_; }
    const std::vector<SectionEntry>& successes() const { return successes_; }
    const std::vector<SectionEntry>& failures() const { return failures_; }
    const std::vector<SectionEntry>& time_limit_failures() const { return time_limit_failures_; }

private:
    bool show_output_;
    std::vector<SectionEntry> successes_;
    std::vector<SectionEntry> failures_;
    std::vector<SectionEntry> time_limit_failures_;
};

// The header, the captured output of every listed test that printed something, the header again
// and the names in byte order.
platform::Status write_result_section(ReportSink& sink, const std::vector<SectionEntry>& list, std::string_view title);

// "\ntest result: ok|FAILED. {counts}; finished in {t}s\n\n"
platform::Status write_closing_line(ReportSink& sink, const RunSummary& summary);

// Seconds with two decimals: 0.00, 12.35.
std::string format_run_time(Duration run_time);

}  // namespace golden
