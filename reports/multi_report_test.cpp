#include "reports/multi_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reports/report_test_support.h"

namespace golden {
namespace {

using testing_support::entry_named;

// Notes each event it gets as "{label} {event}" in a log shared with the other report; fails the
// event named `failing` with a BrokenPipe error.
class LoggingReport final : public RunReport {
public:
    LoggingReport(std::string label, std::vector<std::string>& log, std::string failing = {})
        : label_(std::move(label)), log_(log), failing_(std::move(failing)) {}

    platform::Status listing_started(const ListingStarted&) override { return note("listing_started"); }
    platform::Status test_listed(const TestListed& event) override {
        return note("test_listed " + event.entry.name + " " + std::string(event.kind));
    }
    platform::Status listing_finished(const ListingFinished& event) override {
        return note("listing_finished " + std::to_string(event.counts.tests));
    }
    platform::Status run_started(const RunStarted& event) override {
        return note("run_started " + std::to_string(event.test_count) + " " +
                    std::to_string(event.shuffle_seed.value_or(0)));
    }
    platform::Status test_started(const TestStarted& event) override {
        return note("test_started " + event.entry.name);
    }
    platform::Status test_long_running(const TestLongRunning& event) override {
        return note("test_long_running " + event.entry.name);
    }
    platform::Status test_finished(const TestFinished& event) override {
        return note("test_finished " + event.entry.name + " " + (event.outcome.is_failure() ? "failed" : "ok") + " " +
                    std::to_string(event.elapsed.value_or(Duration::zero()).count()) + " " + event.captured->text());
    }
    platform::Status run_finished(const RunFinished& event) override {
        return note("run_finished " + std::to_string(event.summary.total) + " " + std::to_string(event.summary.failed));
    }

private:
    platform::Status note(const std::string& event) {
        // Noted before the failure check, so the log also shows the event that this report fails.
        log_.push_back(label_ + " " + event);
        // Every string starts with the empty string. Without the second condition, a report with
        // no failure configured would fail each event.
        if (event.starts_with(failing_) && !failing_.empty()) {
            return platform::IoError::with_text(platform::ErrorKind::BrokenPipe, label_ + " failed");
        }
        return {};
    }

    std::string label_;
    std::vector<std::string>& log_;
    std::string failing_;
};

// Three reports that note into one log: "first", "second", "third"; `failing` names the one that
// fails the event it names (a prefix of the noted text).
MultiReport three(std::vector<std::string>& log, const std::string& failing = {}, const std::string& event = {}) {
    std::vector<std::unique_ptr<RunReport>> reports;
    for (const char* label : {"first", "second", "third"}) {
        reports.push_back(std::make_unique<LoggingReport>(label, log, failing == label ? event : std::string()));
    }
    return MultiReport(std::move(reports));
}

TEST(MultiReport, EveryEventReachesEveryReportInOrder) {
    std::vector<std::string> log;
    MultiReport report = three(log);
    const TestEntry entry = entry_named("golden_setup");
    RunSummary summary;
    summary.total = 1;

    ASSERT_TRUE(report.listing_started({}));
    ASSERT_TRUE(report.test_listed({entry, "test"}));
    ASSERT_TRUE(report.listing_finished({{1, 0, 0}}));
    ASSERT_TRUE(report.run_started({1, 42}));
    ASSERT_TRUE(report.test_started({entry}));
    ASSERT_TRUE(report.test_long_running({entry}));
    ASSERT_TRUE(report.test_finished({.entry = entry,
                                      .outcome = TestOutcome::failed(),
                                      .elapsed = Duration(7),
                                      .captured = make_captured_output("out")}));
    ASSERT_TRUE(report.run_finished({summary}));

    // Each event's arguments reach every report unchanged.
    const std::vector<std::string> events{
        "listing_started",
        "test_listed golden_setup test",
        "listing_finished 1",
        "run_started 1 42",
        "test_started golden_setup",
        "test_long_running golden_setup",
        "test_finished golden_setup failed 7 out",
        "run_finished 1 0",
    };
    std::vector<std::string> expected;
    for (const std::string& event : events) {
        for (const char* label : {"first ", "second ", "third "}) {
            expected.push_back(label + event);
        }
    }
    EXPECT_EQ(log, expected);
}

// A failed run is the engine's news, not an output error: its end reaches every report, and the
// event succeeds once all of them wrote it.
TEST(MultiReport, AFailedRunsEndReachesEveryReportAndSucceeds) {
    std::vector<std::string> log;
    MultiReport report = three(log);
    RunSummary summary;
    summary.total = 2;
    summary.failed = 2;

    EXPECT_TRUE(report.run_finished({summary}));
    EXPECT_EQ(
        log, (std::vector<std::string>{"first run_finished 2 2", "second run_finished 2 2", "third run_finished 2 2"}));
}

// A report that fails an event ends it there: the reports after it do not get it, so that nothing
// is written after a failed write, and its error is the event's.
TEST(MultiReport, TheFirstFailureEndsTheEventWithItsError) {
    for (const std::string event : {"test_started", "run_finished"}) {
        std::vector<std::string> log;
        MultiReport report = three(log, "second", event);
        const platform::Status status = event == "test_started" ? report.test_started({entry_named("golden_setup")})
                                                                : report.run_finished({RunSummary{}});
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message(), "second failed");
        ASSERT_EQ(log.size(), 2u);
        EXPECT_TRUE(log[0].starts_with("first " + event)) << log[0];
        EXPECT_TRUE(log[1].starts_with("second " + event)) << log[1];
    }
}

}  // namespace
}  // namespace golden
