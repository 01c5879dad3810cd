// The compact console report: a coloured mark per passed or ignored test, wrapped with a progress
// count, and a line of its own for each failed test.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "reports/console_sections.h"
#include "reports/report_sink.h"
#include "runner/run_report.h"

namespace golden {

class TerseReport final : public RunReport {
public:
    // `show_output`: the captured output of passed tests is shown at the end.
    TerseReport(ReportSink sink, bool show_output);

    platform::Status test_listed(const TestListed& event) override;
    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_long_running(const TestLongRunning& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Status run_finished(const RunFinished& event) override;

private:
    platform::Status write_mark(std::string_view mark, TerminalColor color);
    platform::Status write_failure_line(const TestEntry& entry);
    platform::Status write_progress();

    ReportSink sink_;
    std::size_t done_count_ = 0;
    std::size_t column_ = 0;
    std::size_t total_count_ = 0;
    ResultSections sections_;
    // The name and reason of the last ignored test, when it has a reason.
    std::optional<std::pair<std::string, std::string>> last_ignored_reason_;
};

}  // namespace golden
