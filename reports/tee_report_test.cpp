/*
 * Runs the tee over two logging reports that append to the same vector, so the order of entries
 * shows which report was called first. The first test sends each kind of event once, the second
 * tries the four pairs of verdicts, and the parameterised ones make one or both reports fail. A
 * report logs an event before it fails on it, which lets the failure tests prove that the event
 * arrived as well as which error came back.
 */
#include "reports/tee_report.h"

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
// event named `failing` with a BrokenPipe error, and answers run_finished with `verdict`.
class LoggingReport final : public RunReport {
public:
    // With the defaults the report accepts every event and answers true, so a test names only what
    // it wants to differ.
    LoggingReport(std::string label, std::vector<std::string>& log, std::string failing = {}, bool verdict = true)
        : label_(std::move(label)), log_(log), failing_(std::move(failing)), verdict_(verdict) {}

    platform::Status listing_started(const ListingStarted&) override { return note("listing_started"); }
    platform::Status test_listed(const TestListed& event) override {
        return note("test_listed " + event.entry.name + " " + std::string(event.kind));
    }
    platform::Status listing_finished(const ListingFinished& event) override {
        return note("listing_finished " + std::to_string(event.counts.tests));
    }
    platform::Status run_started(const RunStarted& event) override {
        // A missing seed is logged as 0, so a test has to use another number to show that the seed
        // was passed on.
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
        // Puts the outcome, time, captured text and earlier pass count into one entry, so losing
        // any of these on the way changes the log.
        return note("test_finished " + event.entry.name + " " + (event.outcome.is_failure() ? "failed" : "ok") + " " +
                    std::to_string(event.elapsed.value_or(Duration::zero()).count()) + " " +
                    std::string(event.captured) + " " + std::to_string(event.summary_before.passed));
    }
    platform::Result<bool> run_finished(const RunFinished& event) override {
        // An error from the note replaces the verdict, so a failing report gives no verdict at
        // all.
        if (auto noted = note("run_finished " + std::to_string(event.summary.total)); !noted) {
            return noted.error();
        }
        return verdict_;
    }

private:
    platform::Status note(const std::string& event) {
        // Logged before the failure check, so a failed event still leaves its entry.
        log_.push_back(label_ + " " + event);
        // A prefix match, because entries carry details after the event's name: "test_started" has
        // to match "test_started golden_setup". The check for empty is needed since every string
        // starts with the empty one, which would make the default report fail on everything.
        if (event.starts_with(failing_) && !failing_.empty()) {
            // The label in the message tells a test whose error the tee returned.
            return platform::IoError::with_text(platform::ErrorKind::BrokenPipe, label_ + " failed");
        }
        return {};
    }

    std::string label_;
    // Shared by both reports and owned by the test, so it can be read while the tee still holds
    // the reports.
    std::vector<std::string>& log_;
    std::string failing_;
    bool verdict_;
};

// Builds the tee with the fixed labels "primary" and "secondary"; the log must outlive the
// returned report.
TeeReport tee(std::vector<std::string>& log, std::string primary_failing = {}, std::string secondary_failing = {},
              bool primary_verdict = true, bool secondary_verdict = true) {
    return TeeReport(
        std::make_unique<LoggingReport>("primary", log, std::move(primary_failing), primary_verdict),
        std::make_unique<LoggingReport>("secondary", log, std::move(secondary_failing), secondary_verdict));
}

TEST(TeeReport, EveryEventReachesBothReportsPrimaryFirst) {
    std::vector<std::string> log;
    TeeReport report = tee(log);
    const TestEntry entry = entry_named("golden_setup");
    // One summary serves two events: test_finished logs its passed count, 4, and run_finished its
    // total, 1. The differing values show up a mix-up of the fields.
    RunSummary summary;
    summary.total = 1;
    summary.passed = 4;

    ASSERT_TRUE(report.listing_started({}));
    ASSERT_TRUE(report.test_listed({entry, "test"}));
    ASSERT_TRUE(report.listing_finished({{1, 0, 0}}));
    ASSERT_TRUE(report.run_started({1, 42}));
    ASSERT_TRUE(report.test_started({entry}));
    ASSERT_TRUE(report.test_long_running({entry}));
    ASSERT_TRUE(report.test_finished({.entry = entry,
                                      .outcome = TestOutcome::failed(),
                                      .elapsed = Duration(7),
                                      .captured = "out",
                                      .summary_before = summary}));
    ASSERT_TRUE(report.run_finished({summary}));

    // Each event's arguments reach both reports unchanged.
    const std::vector<std::string> events{
        "listing_started",
        "test_listed golden_setup test",
        "listing_finished 1",
        "run_started 1 42",
        "test_started golden_setup",
        "test_long_running golden_setup",
        "test_finished golden_setup failed 7 out 4",
        "run_finished 1",
    };
    // Each event is expected twice in a row, primary first, so 8 events make 16 entries. A tee
    // that sent all events to one report and then to the other would not match.
    std::vector<std::string> expected;
    for (const std::string& event : events) {
        expected.push_back("primary " + event);
        expected.push_back("secondary " + event);
    }
    EXPECT_EQ(log, expected);
}

// All four pairs are tried, since with equal verdicts alone a tee returning the secondary one
// would pass too.
TEST(TeeReport, VerdictIsThePrimaryReportsOwn) {
    for (const bool primary : {true, false}) {
        for (const bool secondary : {true, false}) {
            std::vector<std::string> log;
            TeeReport report = tee(log, {}, {}, primary, secondary);
            const platform::Result<bool> verdict = report.run_finished({RunSummary{}});
            // Checks that there is a verdict and no error; a verdict of false passes here and is
            // compared on the next line.
            ASSERT_TRUE(verdict);
            EXPECT_EQ(verdict.value(), primary) << "secondary verdict " << secondary;
        }
    }
}

// Which report fails an event, and which error the tee hands on; the other report still gets the
// event either way.
struct FailureCase {
    // Put in front of the event's name by the tests. An empty prefix leaves "test_started", which
    // matches and fails; "never " gives "never test_started", which matches no entry.
    std::string primary_failing;
    std::string secondary_failing;
    // The message expected back; when both reports fail it is the primary one's.
    std::string carried;
};

// The test name's part for a case: "PrimaryFails", "SecondaryFails" or "BothFail".
std::string failing_reports(const FailureCase& c) {
    // True means that this report fails, since an empty prefix leaves the event's name intact.
    const bool primary = c.primary_failing.empty();
    const bool secondary = c.secondary_failing.empty();
    if (primary && secondary) {
        return "BothFail";
    }
    return primary ? "PrimaryFails" : "SecondaryFails";
}

class TeeReportFailure : public ::testing::TestWithParam<FailureCase> {};

// Covers the path through to_both, with test_started standing for the events that return a status.
TEST_P(TeeReportFailure, StatusEventCarriesTheErrorAfterBothReportsHadIt) {
    std::vector<std::string> log;
    TeeReport report =
        tee(log, GetParam().primary_failing + "test_started", GetParam().secondary_failing + "test_started");
    const platform::Status started = report.test_started({entry_named("golden_setup")});

    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message(), GetParam().carried);
    EXPECT_EQ(log,
              (std::vector<std::string>{"primary test_started golden_setup", "secondary test_started golden_setup"}));
}

// The same cases for run_finished, which picks its error in code of its own. The logged total is 0
// because the summary is a fresh one.
TEST_P(TeeReportFailure, RunFinishedCarriesTheErrorAfterBothReportsHadIt) {
    std::vector<std::string> log;
    TeeReport report =
        tee(log, GetParam().primary_failing + "run_finished", GetParam().secondary_failing + "run_finished");
    const platform::Result<bool> verdict = report.run_finished({RunSummary{}});

    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error().message(), GetParam().carried);
    EXPECT_EQ(log, (std::vector<std::string>{"primary run_finished 0", "secondary run_finished 0"}));
}

// A prefix that no event has keeps a report from failing.
INSTANTIATE_TEST_SUITE_P(WhichReportFails, TeeReportFailure,
                         ::testing::Values(FailureCase{"", "never ", "primary failed"},
                                           FailureCase{"never ", "", "secondary failed"},
                                           FailureCase{"", "", "primary failed"}),
                         [](const auto& info) { return failing_reports(info.param); });

}  // namespace
}  // namespace golden
