/*
 * Sends events to a PrettyReport by hand and compares the exact text it writes; no test body runs.
 * The report writes through a sink into a string declared before it, so the string outlives the
 * report. The colour sink shows colours as marks such as <fg 2> and <reset>, while a plain sink
 * leaves them out. Test lines are written as events arrive, whereas the closing sections are
 * gathered from test_finished and written by run_finished, whose counts come from the summary it
 * is given. A test of the ending therefore sends its finished events first and fills the summary
 * itself.
 */
#include "reports/pretty_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "reports/console_sections.h"
#include "reports/report_test_support.h"
#include "runner/captured_text_testing.h"

namespace golden {
namespace {

using namespace std::chrono_literals;
using testing_support::colour_sink;
using testing_support::entry_named;
using testing_support::finish_tests;
using testing_support::plain_sink;

TEST(PrettyListing, NamesEachEntryThenCounts) {
    std::string out;
    PrettyReport report(plain_sink(out), false, std::nullopt, false);
    ASSERT_TRUE(report.listing_started({}).ok());
    ASSERT_TRUE(report.test_listed({entry_named("golden_deliver"), "test"}).ok());
    ASSERT_TRUE(report.test_listed({entry_named("golden_deliver_no_target"), "test"}).ok());
    ASSERT_TRUE(report.listing_finished({{2, 0, 0}}).ok());
    EXPECT_EQ(out, "golden_deliver: test\ngolden_deliver_no_target: test\n\n2 tests, 0 benchmarks\n");
}

// listing_finished is called alone here, so the blank line before the counts depends on the counts
// in the event, not on entries already written: {1, 0, 0} gets one although nothing was listed,
// {0, 0, 0} gets none. Only a count of 1 is worded in the singular.
TEST(PrettyListing, CountLineWordsAndEmptyListing) {
    struct Case {
        ListingCounts counts;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, "0 tests, 0 benchmarks\n"},   {{1, 0, 0}, "\n1 test, 0 benchmarks\n"},
        {{9, 0, 0}, "\n9 tests, 0 benchmarks\n"}, {{0, 1, 0}, "\n0 tests, 1 benchmark\n"},
        {{2, 3, 0}, "\n2 tests, 3 benchmarks\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        PrettyReport report(plain_sink(out), false, std::nullopt, false);
        ASSERT_TRUE(report.listing_finished({c.counts}).ok());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(PrettyRun, RunLineNamesCountAndSeed) {
    struct Case {
        std::size_t count;
        std::optional<std::uint64_t> seed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {1, std::nullopt, "\nrunning 1 test\n"},
        {0, std::nullopt, "\nrunning 0 tests\n"},
        {9, std::nullopt, "\nrunning 9 tests\n"},
        {9, 42, "\nrunning 9 tests (shuffle seed: 42)\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        PrettyReport report(plain_sink(out), true, std::nullopt, false);
        ASSERT_TRUE(report.run_started({c.count, c.seed}).ok());
        EXPECT_EQ(out, c.expected);
    }
}

// A sequential report opens the line at test_started without a newline, and test_finished only
// adds the result word and ends it. This relies on one test being open at a time.
TEST(PrettyRun, SequentialLineOpensAtStartAndClosesAtFinish) {
    std::string out;
    PrettyReport report(plain_sink(out), false, std::nullopt, false);
    auto first = entry_named("golden_setup");
    auto second = entry_named("golden_stop_all");
    ASSERT_TRUE(report.test_started({first}).ok());
    EXPECT_EQ(out, "test golden_setup ... ");
    ASSERT_TRUE(report.test_finished({.entry = first, .outcome = TestOutcome::ok()}).ok());
    ASSERT_TRUE(report.test_started({second}).ok());
    // The notice lands in the line that is still open and ends it with its own newline, so the
    // result word then stands alone on the next line.
    ASSERT_TRUE(report.test_long_running({second}).ok());
    ASSERT_TRUE(report.test_finished({.entry = second, .outcome = TestOutcome::failed()}).ok());
    EXPECT_EQ(out,
              "test golden_setup ... ok\n"
              "test golden_stop_all ... test golden_stop_all has been running for over 60 seconds\n"
              "FAILED\n");
}

// When tests overlap, an open line could be continued by another test's result. Nothing is written
// at the start, and test_finished writes name and result together, so the lines follow the order
// of finishing.
TEST(PrettyRun, ConcurrentLineIsWrittenWholeAtFinish) {
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, false);
    auto first = entry_named("golden_setup");
    auto second = entry_named("golden_list_empty");
    ASSERT_TRUE(report.test_started({first}).ok());
    ASSERT_TRUE(report.test_started({second}).ok());
    EXPECT_EQ(out, "");
    ASSERT_TRUE(report.test_long_running({first}).ok());
    ASSERT_TRUE(report.test_finished({.entry = second, .outcome = TestOutcome::ok()}).ok());
    ASSERT_TRUE(report.test_finished({.entry = first, .outcome = TestOutcome::ok()}).ok());
    EXPECT_EQ(out,
              "test golden_setup has been running for over 60 seconds\n"
              "test golden_list_empty ... ok\n"
              "test golden_setup ... ok\n");
}

TEST(PrettyRun, ModesAndResultWords) {
    auto plain = entry_named("t");
    auto should_panic = entry_named("t");
    should_panic.expected_failure = ExpectedFailure::any();
    auto should_panic_with = entry_named("t");
    should_panic_with.expected_failure = ExpectedFailure::containing("boom");
    // compile_fail is set together with no_run and the line reads "compile fail", so compile_fail
    // has to take precedence; no_run alone gives "compile".
    auto compile_fail = entry_named("t");
    compile_fail.compile_fail = true;
    compile_fail.no_run = true;
    auto compile_only = entry_named("t");
    compile_only.no_run = true;
    // Although this entry also expects a failure, its ignored line shows no "should panic" mode.
    auto ignored_slow = entry_named("t");
    ignored_slow.ignore = true;
    ignored_slow.ignore_message = "slow";
    ignored_slow.expected_failure = ExpectedFailure::any();
    auto ignored_plain = entry_named("t");
    ignored_plain.ignore = true;

    struct Case {
        TestEntry entry;
        TestOutcome outcome;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {plain, TestOutcome::ok(), "test t ... <fg 2>ok<reset>\n"},
        {plain, TestOutcome::failed(), "test t ... <fg 1>FAILED<reset>\n"},
        {plain, TestOutcome::failed_with_message("hidden"), "test t ... <fg 1>FAILED<reset>\n"},
        {plain, TestOutcome::time_limit_exceeded(), "test t ... <fg 1>FAILED (time limit exceeded)<reset>\n"},
        {should_panic, TestOutcome::ok(), "test t - should panic ... <fg 2>ok<reset>\n"},
        {should_panic_with, TestOutcome::ok(), "test t - should panic ... <fg 2>ok<reset>\n"},
        {compile_fail, TestOutcome::ok(), "test t - compile fail ... <fg 2>ok<reset>\n"},
        {compile_only, TestOutcome::ok(), "test t - compile ... <fg 2>ok<reset>\n"},
        {ignored_slow, TestOutcome::ignored(), "test t ... <fg 3>ignored, slow<reset>\n"},
        {ignored_plain, TestOutcome::ignored(), "test t ... <fg 3>ignored<reset>\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The report is concurrent so that test_finished alone yields the whole line. Without time
        // limits the elapsed 1s is left out, and neither the captured text nor the message
        // "hidden" shows in it.
        PrettyReport report(colour_sink(out), true, std::nullopt, false);
        ASSERT_TRUE(report
                        .test_finished({.entry = c.entry,
                                        .outcome = c.outcome,
                                        .elapsed = 1s,
                                        .captured = make_captured_output("captured")})
                        .ok());
        EXPECT_EQ(out, c.expected);
    }
}

// 12600us is 0.0126s and is rounded to three decimals, giving 0.013. An elapsed time alone does
// not bring out the suffix.
TEST(PrettyRun, TimeSuffixOnlyWithTimeLimits) {
    auto entry = entry_named("golden_setup");
    std::string with_limits;
    PrettyReport timed(plain_sink(with_limits), true, TimeLimits{}, false);
    ASSERT_TRUE(timed.test_finished({.entry = entry, .outcome = TestOutcome::ok(), .elapsed = 12600us}).ok());
    ASSERT_TRUE(timed.test_finished({.entry = entry, .outcome = TestOutcome::ignored()}).ok());
    EXPECT_EQ(with_limits, "test golden_setup ... ok <0.013s>\ntest golden_setup ... ignored\n");

    std::string without_limits;
    PrettyReport untimed(plain_sink(without_limits), true, std::nullopt, false);
    ASSERT_TRUE(untimed.test_finished({.entry = entry, .outcome = TestOutcome::ok(), .elapsed = 12600us}).ok());
    EXPECT_EQ(without_limits, "test golden_setup ... ok\n");
}

// The colour is chosen from the exact duration, not from the text shown: 500ms less 1ns prints as
// 0.500 after rounding but stays uncoloured, while 500ms itself is already <fg 3>. Both limits are
// inclusive, as 1000ms is <fg 1>.
TEST(PrettyRun, TimeSuffixColourFollowsTheEntrysThresholds) {
    TimeLimits limits;
    // Only the integration limits are replaced. The unit_test and unknown_test cases run against
    // the defaults of TimeLimits, so a change to those defaults can break them.
    limits.integration_limits = {500ms, 1000ms};
    struct Case {
        TestType type;
        Duration elapsed;
        std::string suffix;
    };
    const std::vector<Case> cases = {
        {TestType::integration_test, 12600us, " <0.013s>"},
        {TestType::integration_test, 500ms - 1ns, " <0.500s>"},
        {TestType::integration_test, 500ms, "<fg 3> <0.500s><reset>"},
        {TestType::integration_test, 1000ms, "<fg 1> <1.000s><reset>"},
        {TestType::unit_test, 60ms, "<fg 3> <0.060s><reset>"},
        {TestType::unknown_test, 100s, "<fg 3> <100.000s><reset>"},
        {TestType::unknown_test, 120s, "<fg 1> <120.000s><reset>"},
    };
    for (const auto& c : cases) {
        auto entry = entry_named("t");
        entry.test_type = c.type;
        std::string out;
        PrettyReport report(colour_sink(out), true, limits, false);
        ASSERT_TRUE(report.test_finished({.entry = entry, .outcome = TestOutcome::ok(), .elapsed = c.elapsed}).ok());
        EXPECT_EQ(out, "test t ... <fg 2>ok<reset>" + c.suffix + "\n");
    }
}

RunSummary summary_with(std::size_t passed, Duration run_time) {
    RunSummary summary;
    summary.passed = passed;
    summary.run_time = run_time;
    return summary;
}

// The sections come from the one event and the counts from the summary, which is why 8 passed
// tests can be reported after a single finished event.
TEST(PrettyRunEnd, WorkedFailureExample) {
    auto summary = summary_with(8, 1234ms);
    summary.failed = 1;
    std::string out;
    PrettyReport report(colour_sink(out), true, std::nullopt, false);
    // The helper is given `out` too, and the text compared below holds no test line, only the
    // closing part. The captured "X\n" already ends its line; the newline added after it makes the
    // blank line that follows.
    finish_tests(report, out, {{"golden_setup", TestOutcome::failed(), "X\n"}});
    ASSERT_TRUE(report.run_finished({summary}));
    EXPECT_EQ(out,
              "\nfailures:\n"
              "\n"
              "---- golden_setup stdout ----\n"
              "X\n"
              "\n"
              "\nfailures:\n"
              "    golden_setup\n"
              "\ntest result: <fg 1>FAILED<reset>. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out"
              "; finished in 1.23s\n\n");
}

TEST(PrettyRunEnd, AllPassedClosingLine) {
    auto summary = summary_with(9, 12345678us);
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, false);
    ASSERT_TRUE(report.run_finished({summary}));
    EXPECT_EQ(out,
              "\ntest result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 12.35s\n\n");
}

TEST(PrettyRunEnd, EmptyRunReportsFilteredOut) {
    auto summary = summary_with(0, 0ns);
    summary.filtered_out = 9;
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, false);
    ASSERT_TRUE(report.run_finished({summary}).ok());
    EXPECT_EQ(out,
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; finished in 0.00s\n\n");
}

// With show_output set the section is written even when no test passed, leaving its two headings
// with no names or output. The ignored test is not named there.
TEST(PrettyRunEnd, SuccessesSectionWithoutPasses) {
    auto summary = summary_with(0, 0ns);
    summary.ignored = 1;
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, true);
    finish_tests(report, out, {{"golden_later", TestOutcome::ignored(), ""}});
    ASSERT_TRUE(report.run_finished({summary}).ok());
    EXPECT_EQ(out,
              "\nsuccesses:\n\nsuccesses:\n"
              "\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

// An empty output gets no block, but the passed test is still named. The names are sorted, so
// golden_list_empty comes first although it finished last. "stopped" lacks a final newline and
// gets one before the next heading.
TEST(PrettyRunEnd, SuccessesShowCapturedOutput) {
    auto summary = summary_with(2, 0ns);
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, true);
    finish_tests(report, out,
                 {{"golden_stop_all", TestOutcome::ok(), "stopped"}, {"golden_list_empty", TestOutcome::ok(), ""}});
    ASSERT_TRUE(report.run_finished({summary}).ok());
    EXPECT_EQ(out,
              "\nsuccesses:\n\n---- golden_stop_all stdout ----\nstopped\n\nsuccesses:\n"
              "    golden_list_empty\n    golden_stop_all\n"
              "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

// Failures by time limit have a section of their own, and the plain failures section is left out
// when it would be empty, unlike the successes section above. They still count as failed.
TEST(PrettyRunEnd, OnlyTimeLimitFailures) {
    auto summary = summary_with(8, 0ns);
    summary.failed = 1;
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, false);
    finish_tests(report, out, {{"golden_setup", TestOutcome::time_limit_exceeded(), ""}});
    ASSERT_TRUE(report.run_finished({summary}).ok());
    EXPECT_EQ(
        out,
        "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    golden_setup\n"
        "\ntest result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

// A name that is the beginning of another sorts before it, so golden_deliver leads
// golden_deliver_no_target whichever finished first. The byte 0xFF cannot occur in UTF-8 and
// becomes U+FFFD, written as EF BF BD. The two kinds of failure have separate sections, yet the
// summary counts them together as 3.
TEST(PrettyRunEnd, NamesSortedByBytesAndOutputDecodedLossily) {
    auto summary = summary_with(6, 0ns);
    summary.failed = 3;
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, false);
    finish_tests(report, out,
                 {{"golden_deliver_no_target", TestOutcome::failed(), "bad \xff byte"},
                  {"golden_deliver", TestOutcome::failed(), ""},
                  {"golden_setup", TestOutcome::time_limit_exceeded(), "slow\n"}});
    ASSERT_TRUE(report.run_finished({summary}).ok());
    EXPECT_EQ(
        out,
        "\nfailures:\n"
        "\n---- golden_deliver_no_target stdout ----\nbad \xef\xbf\xbd byte\n"
        "\nfailures:\n    golden_deliver\n    golden_deliver_no_target\n"
        "\nfailures (time limit exceeded):\n"
        "\n---- golden_setup stdout ----\nslow\n\n"
        "\nfailures (time limit exceeded):\n    golden_setup\n"
        "\ntest result: FAILED. 6 passed; 3 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

// An output given in pieces is decoded as the whole output: a sequence split between two pieces
// stays one character, one cut short at the end is one replacement.
TEST(PrettyRunEnd, OutputInPiecesDecodedAsTheWholeOutput) {
    auto summary = summary_with(0, 0ns);
    summary.failed = 1;
    std::string out;
    PrettyReport report(plain_sink(out), true, std::nullopt, false);
    // C3 closes the first piece and A9 opens the second, together one character; F0 9F and 98 80
    // join in the same way across the next cut. E2 82 still lacks its third byte when the output
    // ends, so the pair gives one U+FFFD, not two.
    ASSERT_TRUE(report.test_finished({.entry = entry_named("golden_setup"),
                                      .outcome = TestOutcome::failed(),
                                      .captured = share_captured_output(testing_support::text_in_pieces(
                                          {"caf\xC3", "\xA9 \xF0\x9F", "\x98\x80 \xE2\x82"}))}));
    out.clear();
    ASSERT_TRUE(report.run_finished({summary}));
    EXPECT_EQ(
        out,
        "\nfailures:\n"
        "\n---- golden_setup stdout ----\ncaf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD\n"
        "\nfailures:\n    golden_setup\n"
        "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.00s\n\n");
}

// The report is sequential so that test_started has text to write. After the earlier failures
// run_finished still returns the stream's own error kind, which lets a caller recognise a broken
// pipe.
TEST(PrettyRunEnd, WriteErrorsEndTheOperation) {
    PrettyReport report(ReportSink(std::make_unique<testing_support::BrokenStream>()), false, std::nullopt, false);
    EXPECT_FALSE(report.run_started({1, std::nullopt}).ok());
    EXPECT_FALSE(report.test_started({entry_named("t")}).ok());
    const platform::Status ended = report.run_finished({summary_with(1, 0ns)});
    ASSERT_FALSE(ended.ok());
    EXPECT_EQ(ended.error().kind(), platform::ErrorKind::BrokenPipe);
}

// The time stays in seconds however long it is, so an hour is 3600.00. Rounding may carry into the
// whole seconds: 61.999 becomes 62.00.
TEST(RunTimeText, TwoDecimals) {
    EXPECT_EQ(format_run_time(0ns), "0.00");
    EXPECT_EQ(format_run_time(1234ms), "1.23");
    EXPECT_EQ(format_run_time(12345678us), "12.35");
    EXPECT_EQ(format_run_time(61999ms), "62.00");
    EXPECT_EQ(format_run_time(3600s), "3600.00");
}

}  // namespace
}  // namespace golden
