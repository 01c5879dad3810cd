/*
 * Prints a run or a listing for people to read, one line per test with a coloured result word,
 * then the collected output and a closing line. A test's line is built in pieces: its prefix, the
 * result word, an optional time and the newline. Whether the run is concurrent decides if the
 * prefix is written at the start or at the finish. Results also accumulate in sections_, which
 * run_finished reads, so it has to come after the last test_finished.
 */
#include "reports/pretty_report.h"

#include <string>
#include <utility>

#include "reports/console_sections.h"

namespace golden {
namespace {

// Only a count of exactly 1 stays singular: 0 gives "0 tests", 1 gives "1 test".
std::string count_text(std::size_t count, std::string_view noun) {
    std::string text = std::to_string(count) + " " + std::string(noun);
    if (count != 1) {
        text += "s";
    }
    return text;
}

}  // namespace

PrettyReport::PrettyReport(ReportSink sink, bool concurrent, std::optional<TimeLimits> time_limits, bool show_output)
    : sink_(std::move(sink)), concurrent_(concurrent), time_limits_(std::move(time_limits)), sections_(show_output) {}

platform::Status PrettyReport::test_listed(const TestListed& event) {
    return write_listed_line(sink_, event.entry, event.kind);
}

platform::Status PrettyReport::listing_finished(const ListingFinished& event) {
    const ListingCounts& counts = event.counts;
    // The blank line separates the entries from the totals, so an empty listing prints just "0
    // tests, 0 benchmarks".
    if (counts.tests + counts.benchmarks > 0) {
        GOLDEN_TRY(sink_.write_plain("\n"));
    }
    return sink_.write_plain(count_text(counts.tests, "test") + ", " + count_text(counts.benchmarks, "benchmark") +
                             "\n");
}

platform::Status PrettyReport::run_started(const RunStarted& event) {
    return write_run_started(sink_, event.test_count, event.shuffle_seed);
}

platform::Status PrettyReport::test_started(const TestStarted& event) {
    // With several tests under way, a prefix written now would be followed by another test's text
    // before its own result. test_finished writes prefix and result together instead.
    if (concurrent_) {
        return {};
    }
    return sink_.write_plain(test_line_prefix(event.entry));
}

platform::Status PrettyReport::test_long_running(const TestLongRunning& event) {
    return write_long_running_notice(sink_, event.entry);
}

platform::Status PrettyReport::test_finished(const TestFinished& event) {
    sections_.add(event);
    if (concurrent_) {
        GOLDEN_TRY(sink_.write_plain(test_line_prefix(event.entry)));
    }
    GOLDEN_TRY(write_result_word(event.entry, event.outcome));
    // Both are needed: write_time_suffix dereferences time_limits_ without checking it, and a
    // result may carry no elapsed time.
    if (time_limits_ && event.elapsed) {
        GOLDEN_TRY(write_time_suffix(event.entry, *event.elapsed));
    }
    return sink_.write_plain("\n");
}

platform::Status PrettyReport::run_finished(const RunFinished& event) {
    const RunSummary& summary = event.summary;
    // Unlike the failure sections below, this one is requested even when there are no successes.
    if (sections_.show_output()) {
        GOLDEN_TRY(write_result_section(sink_, sections_.successes(), "successes"));
    }
    if (summary.failed != 0) {
        // Failures and time limit failures are kept apart, so a run whose only failures are
        // timeouts must skip this section rather than print it empty.
        if (!sections_.failures().empty()) {
            GOLDEN_TRY(write_result_section(sink_, sections_.failures(), "failures"));
        }
        if (!sections_.time_limit_failures().empty()) {
            GOLDEN_TRY(write_result_section(sink_, sections_.time_limit_failures(), "failures (time limit exceeded)"));
        }
    }
    return write_closing_line(sink_, summary);
}

platform::Status PrettyReport::write_result_word(const TestEntry& entry, const TestOutcome& outcome) {
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            return sink_.write_colored("ok", TerminalColor::Green);
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
            return sink_.write_colored("FAILED", TerminalColor::Red);
        case TestOutcome::Kind::TimeLimitExceeded:
            return sink_.write_colored("FAILED (time limit exceeded)", TerminalColor::Red);
        case TestOutcome::Kind::Ignored:
            if (entry.ignore_message) {
                return sink_.write_colored("ignored, " + *entry.ignore_message, TerminalColor::Yellow);
            }
            return sink_.write_colored("ignored", TerminalColor::Yellow);
    }
    return {};
}

// Coloured by how close the test came to its limits; write_colored leaves it plain when colours are off.
platform::Status PrettyReport::write_time_suffix(const TestEntry& entry, Duration elapsed) {
    std::string suffix = " <" + format_test_time(elapsed) + ">";
    auto limits = thresholds_for(*time_limits_, entry.test_type);
    // The critical limit is tested first, since a time past it normally passes the warning limit
    // too and would otherwise show yellow. Both comparisons include the limit itself: with warn at
    // 50 ms and critical at 100 ms, 50 ms is yellow and 100 ms is red.
    if (elapsed >= limits.critical) {
        return sink_.write_colored(suffix, TerminalColor::Red);
    }
    if (elapsed >= limits.warn) {
        return sink_.write_colored(suffix, TerminalColor::Yellow);
    }
    return sink_.write_plain(suffix);
}

}  // namespace golden
