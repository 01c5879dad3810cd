/*
 * Turns run events into a stream of one-character marks, breaking the line with a done/total count
 * when it is full or when a failure needs its own line. The start of the run supplies the total,
 * and each finished test advances the done count. Finished tests are also gathered in the
 * sections, which the end of the run prints ahead of the closing line.
 */
#include "reports/terse_report.h"

#include <string>
#include <utility>

#include "reports/console_sections.h"

namespace golden {
namespace {

// A full line holds one mark fewer than this, then the progress count.
constexpr std::size_t kLineWidth = 88;

}  // namespace

TerseReport::TerseReport(ReportSink sink, bool show_output) : sink_(std::move(sink)), sections_(show_output) {}

platform::Status TerseReport::test_listed(const TestListed& event) {
    return write_listed_line(sink_, event.entry, event.kind);
}

platform::Status TerseReport::run_started(const RunStarted& event) {
    total_count_ = event.test_count;
    return write_run_started(sink_, event.test_count, event.shuffle_seed);
}

platform::Status TerseReport::test_long_running(const TestLongRunning& event) {
    return write_long_running_notice(sink_, event.entry);
}

platform::Status TerseReport::test_finished(const TestFinished& event) {
    sections_.add(event);
    switch (event.outcome.kind) {
        case TestOutcome::Kind::Ok:
            return write_mark(".", TerminalColor::Green);
        case TestOutcome::Kind::Ignored:
            // Clearing first keeps the reason of an earlier ignored test from surviving a later
            // one that has none.
            last_ignored_reason_.reset();
            if (event.entry.ignore_message) {
                last_ignored_reason_.emplace(event.entry.name, *event.entry.ignore_message);
            }
            return write_mark("i", TerminalColor::Yellow);
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
        case TestOutcome::Kind::TimeLimitExceeded:
            return write_failure_line(event.entry);
    }
    return {};
}

platform::Status TerseReport::run_finished(const RunFinished& event) {
    const RunSummary& summary = event.summary;
    if (sections_.show_output()) {
        GOLDEN_TRY(write_result_section(sink_, sections_.successes(), "successes"));
    }
    if (summary.failed != 0) {
        GOLDEN_TRY(write_result_section(sink_, sections_.failures(), "failures"));
    }
    GOLDEN_TRY(write_closing_line(sink_, summary));
    // Both counts must be one: a run of two tests with one ignored gets no such line, even when a
    // reason is stored.
    if (total_count_ == 1 && summary.ignored == 1 && last_ignored_reason_) {
        const auto& [name, reason] = *last_ignored_reason_;
        auto line = "test: " + name + ", ignore_message: " + reason + "\n\n";
        return sink_.write_plain(line);
    }
    return {};
}

platform::Status TerseReport::write_mark(std::string_view mark, TerminalColor color) {
    GOLDEN_TRY(sink_.write_colored(mark, color));
    ++done_count_;
    ++column_;
    // The column already includes the mark just written, so the 87th mark gives 87 % 88 == 87 and
    // ends the line.
    if (column_ % kLineWidth == kLineWidth - 1) {
        return write_progress();
    }
    return {};
}

platform::Status TerseReport::write_failure_line(const TestEntry& entry) {
    // Column zero means no marks are waiting on the current line, as at the start or right after a
    // progress count, so there is nothing to close.
    if (column_ != 0) {
        GOLDEN_TRY(write_progress());
    }
    // Counted after the progress is written: a failure following three passes in a run of nine
    // prints " 3/9" first, and the next count includes the failure.
    ++done_count_;
    GOLDEN_TRY(sink_.write_plain(entry.name + " --- "));
    GOLDEN_TRY(sink_.write_colored("FAILED", TerminalColor::Red));
    return sink_.write_plain("\n");
}

platform::Status TerseReport::write_progress() {
    column_ = 0;
    return sink_.write_plain(" " + std::to_string(done_count_) + "/" + std::to_string(total_count_) + "\n");
}

}  // namespace golden
