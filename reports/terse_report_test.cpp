/*
 * Drives the terse report with hand-made events and compares every byte it writes with the
 * expected text. The sinks append to a local string, so a test can look at the output in the
 * middle of a run. The run tests cover marks, wrapping and failures; the run-end tests mostly feed
 * finished tests through a helper that clears the string, leaving only the closing sections to
 * compare. Summaries are built by hand, because the report takes its closing figures from the
 * event and not from its own counts.
 */
#include "reports/terse_report.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/report_test_support.h"

namespace golden {
namespace {

using testing_support::colour_sink;
using testing_support::entry_named;
using testing_support::finish_tests;
using testing_support::plain_sink;
using testing_support::repeated;

// An ASSERT here returns from this helper alone; the calling test is marked as failed but carries
// on.
void pass(TerseReport& report, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_TRUE(report.test_finished({.entry = entry_named("p"), .outcome = TestOutcome::ok()}).ok());
    }
}

void fail(TerseReport& report, const std::string& name) {
    ASSERT_TRUE(report.test_finished({.entry = entry_named(name), .outcome = TestOutcome::failed()}).ok());
}

RunSummary passed_summary(std::size_t passed) {
    RunSummary summary;
    summary.passed = passed;
    return summary;
}

// The leading line feed does double duty: after loose marks it ends their line, and after a
// progress count, which has ended its own line, it shows as a blank line.
std::string ok_line(std::size_t passed) {
    return "\ntest result: ok. " + std::to_string(passed) +
           " passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n";
}

TEST(TerseListing, NamesOnly) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    ASSERT_TRUE(report.listing_started({}).ok());
    ASSERT_TRUE(report.test_listed({entry_named("golden_setup"), "test"}).ok());
    ASSERT_TRUE(report.test_listed({entry_named("golden_stop_all"), "test"}).ok());
    // The totals are passed in, yet the expected text has no line for them: the terse report
    // handles only the listed tests themselves.
    ASSERT_TRUE(report.listing_finished({{2, 0, 0}}).ok());
    EXPECT_EQ(out, "golden_setup: test\ngolden_stop_all: test\n");
}

TEST(TerseRun, NinePassesAreOneLineOfMarks) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    ASSERT_TRUE(report.run_started({9, std::nullopt}).ok());
    // The start of a test must leave no trace, so the expected marks follow directly after the
    // heading.
    ASSERT_TRUE(report.test_started({entry_named("p")}).ok());
    pass(report, 9);
    ASSERT_TRUE(report.run_finished({passed_summary(9)}).ok());
    EXPECT_EQ(out,
              "\nrunning 9 tests\n.........\ntest result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; "
              "0 filtered out; finished in 0.00s\n\n");
}

TEST(TerseRun, EightySevenMarksFillALine) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    ASSERT_TRUE(report.run_started({87, std::nullopt}).ok());
    pass(report, 87);
    ASSERT_TRUE(report.run_finished({passed_summary(87)}).ok());
    // The 87th mark brings the count with it although the run is over, so the closing line comes
    // after a blank line.
    EXPECT_EQ(out, "\nrunning 87 tests\n" + repeated(".", 87) + " 87/87\n" + ok_line(87));
}

TEST(TerseRun, TwoHundredMarksWrapWithProgress) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    ASSERT_TRUE(report.run_started({200, std::nullopt}).ok());
    pass(report, 200);
    ASSERT_TRUE(report.run_finished({passed_summary(200)}).ok());
    // 87 + 87 + 26 = 200: two full lines carry the counts 87 and 174, and the last 26 marks stay
    // without one.
    EXPECT_EQ(out, "\nrunning 200 tests\n" + repeated(".", 87) + " 87/200\n" + repeated(".", 87) + " 174/200\n" +
                       repeated(".", 26) + ok_line(200));
}

TEST(TerseRun, FailureClosesTheMarkLineWithProgress) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    ASSERT_TRUE(report.run_started({9, std::nullopt}).ok());
    pass(report, 3);
    fail(report, "golden_setup");
    pass(report, 5);
    // The failure closes the three marks with 3/9, and the five later passes start a new line that
    // is still open.
    EXPECT_EQ(out, "\nrunning 9 tests\n... 3/9\ngolden_setup --- FAILED\n.....");
}

TEST(TerseRun, LaterProgressCountsIncludeTheFailure) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    ASSERT_TRUE(report.run_started({100, std::nullopt}).ok());
    pass(report, 3);
    fail(report, "golden_setup");
    pass(report, 87);
    // The column restarts after the failure, so 87 more marks fill a line, while the count goes
    // on: 3 + 1 + 87 = 91.
    EXPECT_EQ(out, "\nrunning 100 tests\n... 3/100\ngolden_setup --- FAILED\n" + repeated(".", 87) + " 91/100\n");
}

TEST(TerseRun, FirstResultFailureHasNoProgressBeforeIt) {
    std::string out;
    TerseReport report(colour_sink(out), false);
    ASSERT_TRUE(report.run_started({2, std::nullopt}).ok());
    fail(report, "golden_setup");
    ASSERT_TRUE(report.test_finished({.entry = entry_named("i"), .outcome = TestOutcome::ignored()}).ok());
    // With the column at zero the name follows the heading at once, and the colour wraps the word
    // FAILED but not the name or the separator.
    EXPECT_EQ(out, "\nrunning 2 tests\ngolden_setup --- <fg 1>FAILED<reset>\n<fg 3>i<reset>");
}

// The notice leaves the column alone: two marks before it and 85 after it make 87, so the progress
// count appears even though the last visible line is shorter than a full one.
TEST(TerseRun, LongRunningNoticeStaysOnTheCurrentLine) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    ASSERT_TRUE(report.run_started({88, std::nullopt}).ok());
    pass(report, 2);
    ASSERT_TRUE(report.test_long_running({entry_named("golden_deliver")}).ok());
    pass(report, 85);
    EXPECT_EQ(out, "\nrunning 88 tests\n..test golden_deliver has been running for over 60 seconds\n" +
                       repeated(".", 85) + " 87/88\n");
}

TEST(TerseRunEnd, FailuresSectionEvenForOnlyTimeLimitFailures) {
    std::string out;
    TerseReport report(plain_sink(out), false);
    finish_tests(report, out, {{"golden_setup", TestOutcome::time_limit_exceeded(), "slow"}});
    // The failed count in the summary is what opens the failures section; the expected section has
    // neither the captured text nor the test's name, since a time limit failure adds nothing to
    // it.
    RunSummary summary = passed_summary(8);
    summary.failed = 1;
    ASSERT_TRUE(report.run_finished({summary}));
    EXPECT_EQ(out,
              "\nfailures:\n\nfailures:\n\ntest result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; "
              "0 filtered out; finished in 0.00s\n\n");
}

TEST(TerseRunEnd, FailuresAndSuccessesSectionsAsInThePrettyReport) {
    std::string out;
    TerseReport report(plain_sink(out), true);
    // One captured text lacks its final line feed and the other has it, which checks that both end
    // up on complete lines, with the note placed after the output. Successes come before failures.
    finish_tests(report, out,
                 {{"golden_list_empty", TestOutcome::ok(), "listed"},
                  {"golden_setup", TestOutcome::failed_with_message("boom"), "X\n"}});
    RunSummary summary = passed_summary(1);
    summary.failed = 1;
    ASSERT_TRUE(report.run_finished({summary}).ok());
    EXPECT_EQ(
        out,
        "\nsuccesses:\n\n---- golden_list_empty stdout ----\nlisted\n\nsuccesses:\n    golden_list_empty\n"
        "\nfailures:\n\n---- golden_setup stdout ----\nX\nnote: boom\n\nfailures:\n    golden_setup\n"
        "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

// With the workflow commands stopped, each test's output and note are fenced off; the report's own
// lines stay outside.
TEST(TerseRunEnd, FencedOffOutputHoldsEachTestsOutputAndNote) {
    // The token has to be set before the sink is moved into the report, which owns it from then
    // on.
    std::string out;
    ReportSink sink = plain_sink(out);
    sink.stop_workflow_commands_around_output("T0k3n");
    TerseReport report(std::move(sink), true);
    finish_tests(report, out,
                 {{"golden_list_empty", TestOutcome::ok(), "::error::listed\n"},
                  {"golden_setup", TestOutcome::failed_with_message("::stop-commands::x"), "X\n"}});
    RunSummary summary = passed_summary(1);
    summary.failed = 1;
    ASSERT_TRUE(report.run_finished({summary}).ok());
    // Both captured texts end in a line feed, so the closing fence follows without an extra one.
    // The note looks like a workflow command itself and must therefore fall inside the fence.
    EXPECT_EQ(out,
              "\nsuccesses:\n\n---- golden_list_empty stdout ----\n::stop-commands::T0k3n\n::error::listed\n"
              "::T0k3n::\n\nsuccesses:\n    golden_list_empty\n"
              "\nfailures:\n\n---- golden_setup stdout ----\n::stop-commands::T0k3n\nX\nnote: ::stop-commands::x\n"
              "::T0k3n::\n\nfailures:\n    golden_setup\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in "
              "0.00s\n\n");
}

TEST(TerseRunEnd, SingleIgnoredTestNamesItsMessage) {
    auto slow = entry_named("golden_setup");
    slow.ignore = true;
    slow.ignore_message = "slow";
    auto silent = entry_named("golden_setup");
    silent.ignore = true;
    const std::string closing =
        "\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n";
    struct Case {
        TestEntry entry;
        std::size_t total;
        std::string tail;
    };
    // The message line needs a reason and a run of exactly one test: the second case drops the
    // reason, the third raises the total to two, and both expect nothing after the closing line.
    const std::vector<Case> cases = {
        {slow, 1, "test: golden_setup, ignore_message: slow\n\n"},
        {silent, 1, ""},
        {slow, 2, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        TerseReport report(plain_sink(out), false);
        ASSERT_TRUE(report.run_started({c.total, std::nullopt}).ok());
        ASSERT_TRUE(report.test_finished({.entry = c.entry, .outcome = TestOutcome::ignored()}).ok());
        RunSummary summary;
        summary.ignored = 1;
        ASSERT_TRUE(report.run_finished({summary}).ok());
        EXPECT_EQ(out, "\nrunning " + std::to_string(c.total) + (c.total == 1 ? " test" : " tests") + "\ni" + closing +
                           c.tail);
    }
}

TEST(TerseRunEnd, WriteErrorsEndTheOperation) {
    // This stream fails on write but succeeds on flush, so the errors seen below can only come
    // from the writes being checked.
    TerseReport report(ReportSink(std::make_unique<testing_support::BrokenStream>()), false);
    EXPECT_FALSE(report.test_finished({.entry = entry_named("t"), .outcome = TestOutcome::ok()}).ok());
    EXPECT_FALSE(report.run_finished({passed_summary(1)}).ok());
}

}  // namespace
}  // namespace golden
