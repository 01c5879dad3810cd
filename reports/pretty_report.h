// The default console report: one line per test with a coloured result word.
#pragma once

#include <optional>

#include "reports/console_sections.h"
#include "reports/report_sink.h"
#include "runner/outcome.h"
#include "runner/run_report.h"

namespace golden {

class PrettyReport final : public RunReport {
public:
    // `concurrent`: tests finish in any order, so each test line is written whole when its test
    // ends. `time_limits`: present when execution times are shown. `show_output`: the captured
    // output of passed tests is shown at the end.
    PrettyReport(ReportSink sink, bool concurrent, std::optional<TimeLimits> time_limits, bool show_output);

    platform::Status test_listed(const TestListed& event) override;
    platform::Status listing_finished(const ListingFinished& event) override;
    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_started(const TestStarted& event) override;
    platform::Status test_long_running(const TestLongRunning& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Status run_finished(const RunFinished& event) override;

private:
    platform::Status write_result_word(const TestEntry& entry, const TestOutcome& outcome);
    platform::Status write_time_suffix(const TestEntry& entry, Duration elapsed);

    ReportSink sink_;
    bool concurrent_;
    std::optional<TimeLimits> time_limits_;
    ResultSections sections_;
};

}  // namespace golden
