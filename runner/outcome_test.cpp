/*
 * Checks the rules that decide a test's outcome, the reading of the time limits and the printing
 * of test times. Several tests walk a table and print the row's value or label on a failure,
 * because the rows share the same expectations. The environment is replaced by a small map that
 * env_of turns into the lookup for read_time_limits. Malformed variables end the process, so they
 * are checked in a death test. The classification table takes its entries from golden_entry and
 * its limits from limits_with, and gives the expected outcome last in each row.
 */
#include "runner/outcome.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runner/env_testing.h"

namespace golden {
namespace {

using testing_support::env_of;
using testing_support::literal_pattern;

using std::chrono::milliseconds;
using std::chrono::seconds;

// An unknown_test entry gets its pair from thresholds_for itself, while the other three kinds read
// theirs from TimeLimits.
TEST(Thresholds, DefaultsPerKindAndTheFixedUnknownPair) {
    const TimeLimits limits;
    struct Row {
        TestType type;
        Duration warn;
        Duration critical;
    };
    const Row rows[] = {
        {TestType::unit_test, milliseconds(50), milliseconds(100)},
        {TestType::integration_test, milliseconds(500), milliseconds(1000)},
        {TestType::doc_test, milliseconds(500), milliseconds(1000)},
        {TestType::unknown_test, seconds(60), seconds(120)},
    };
    for (const auto& row : rows) {
        const ThresholdPair pair = thresholds_for(limits, row.type);
        // An enum class has no stream output of its own, so the row is named by its number.
        EXPECT_EQ(pair.warn, row.warn) << static_cast<int>(row.type);
        EXPECT_EQ(pair.critical, row.critical) << static_cast<int>(row.type);
    }
}

// With no variable set, each kind keeps its default pair. Setting one variable replaces both
// numbers of that kind and leaves the other kinds alone.
TEST(ReadTimeLimits, WellFormedVariablesOverrideTheirKindOnly) {
    const TimeLimits defaults = read_time_limits(false, env_of({}));
    EXPECT_FALSE(defaults.fail_on_excess);
    EXPECT_EQ(defaults.unit_limits.critical, milliseconds(100));
    EXPECT_EQ(defaults.integration_limits.warn, milliseconds(500));
    EXPECT_EQ(defaults.doc_limits.critical, milliseconds(1000));

    // A leading plus sign is accepted, so both texts must give the same 500 ms and 2000 ms.
    for (const char* value : {"500,2000", "+500,+2000"}) {
        const TimeLimits limits = read_time_limits(true, env_of({{kIntegrationTimeVariable, value}}));
        EXPECT_TRUE(limits.fail_on_excess);
        EXPECT_EQ(limits.integration_limits.warn, milliseconds(500)) << value;
        EXPECT_EQ(limits.integration_limits.critical, milliseconds(2000)) << value;
        EXPECT_EQ(limits.unit_limits.warn, milliseconds(50));
        EXPECT_EQ(limits.doc_limits.critical, milliseconds(1000));
    }

    // Zero and equal pairs are well formed, because only a warn time above the critical time is
    // refused.
    const TimeLimits all = read_time_limits(
        false, env_of({{kUnitTimeVariable, "0,0"}, {kIntegrationTimeVariable, "7,7"}, {kDocTimeVariable, "1,2"}}));
    EXPECT_EQ(all.unit_limits.critical, Duration::zero());
    EXPECT_EQ(all.integration_limits.warn, milliseconds(7));
    EXPECT_EQ(all.doc_limits.warn, milliseconds(1));
    EXPECT_EQ(all.doc_limits.critical, milliseconds(2));
}

// The first number is the largest signed 64-bit value and the second the largest unsigned one.
// Both still parse, but in nanoseconds they are far above what Duration holds, so each becomes
// Duration::max() instead of wrapping around.
TEST(ReadTimeLimits, MillisecondsBeyondTheDurationRangeSaturate) {
    const TimeLimits limits =
        read_time_limits(true, env_of({{kDocTimeVariable, "9223372036854775807,18446744073709551615"}}));
    EXPECT_EQ(limits.doc_limits.warn, Duration::max());
    EXPECT_EQ(limits.doc_limits.critical, Duration::max());
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the child processes
// are created before other tests can have started threads.
TEST(ReadTimeLimitsDeathTest, MalformedVariablesAreFatalStopsWithTheirMessage) {
    struct Row {
        std::map<std::string, std::string> variables;
        std::string message;
    };
    // Each message names the first problem met: the comma is looked for first, then the warn part
    // is parsed, then the critical part, and the two are compared last. Spaces are not trimmed, so
    // `500, 2000` is refused and the message keeps the space in front of 2000. A minus sign is
    // refused too, and 18446744073709551616 is one more than an unsigned 64-bit number can hold.
    const std::vector<Row> rows = {
        {{{kIntegrationTimeVariable, "500"}},
         "Duration variable GOLDEN_TIME_INTEGRATION expected to have 2 numbers separated by comma, but got 500\n"},
        {{{kIntegrationTimeVariable, ""}},
         "Duration variable GOLDEN_TIME_INTEGRATION expected to have 2 numbers separated by comma, but got \n"},
        {{{kIntegrationTimeVariable, "a,500"}},
         "Duration value in variable GOLDEN_TIME_INTEGRATION is expected to be a number, but got a\n"},
        {{{kIntegrationTimeVariable, "500, 2000"}},
         "Duration value in variable GOLDEN_TIME_INTEGRATION is expected to be a number, but got  2000\n"},
        {{{kIntegrationTimeVariable, "500,1000,2000"}},
         "Duration value in variable GOLDEN_TIME_INTEGRATION is expected to be a number, but got 1000,2000\n"},
        {{{kIntegrationTimeVariable, ",500"}},
         "Duration value in variable GOLDEN_TIME_INTEGRATION is expected to be a number, but got \n"},
        {{{kIntegrationTimeVariable, "500,"}},
         "Duration value in variable GOLDEN_TIME_INTEGRATION is expected to be a number, but got \n"},
        {{{kIntegrationTimeVariable, "-5,10"}},
         "Duration value in variable GOLDEN_TIME_INTEGRATION is expected to be a number, but got -5\n"},
        {{{kIntegrationTimeVariable, "18446744073709551616,1"}},
         "Duration value in variable GOLDEN_TIME_INTEGRATION is expected to be a number, but got "
         "18446744073709551616\n"},
        {{{kIntegrationTimeVariable, "2000,500"}},
         "Test execution warn time should be less or equal to the critical time\n"},
        // Every variable is read, whatever kinds the run holds, and in the order unit first.
        {{{kUnitTimeVariable, "x,1"}, {kIntegrationTimeVariable, "500"}},
         "Duration value in variable GOLDEN_TIME_UNIT is expected to be a number, but got x\n"},
        {{{kDocTimeVariable, "5 ,6"}},
         "Duration value in variable GOLDEN_TIME_DOCTEST is expected to be a number, but got 5 \n"},
    };
    for (const auto& row : rows) {
        // The call runs in a child process, which must exit with code 101 and write the message to
        // standard error. EXPECT_EXIT takes a pattern there, not plain text, hence
        // literal_pattern.
        EXPECT_EXIT(read_time_limits(false, env_of(row.variables)), ::testing::ExitedWithCode(101),
                    literal_pattern(row.message))
            << row.message;
    }
}

// The default type matters: the critical limit for integration tests is 1000 ms, which the 999 ms
// and 1000 ms rows below depend on. The file, line and column give the missing-failure message its
// ending, ` at tests/golden_vell.cpp:12:4`.
TestEntry golden_entry(ExpectedFailure expected, TestType type = TestType::integration_test) {
    TestEntry entry;
    entry.name = "golden_case";
    entry.expected_failure = std::move(expected);
    entry.test_type = type;
    entry.source_file = "tests/golden_vell.cpp";
    entry.start_line = 12;
    entry.start_col = 4;
    return entry;
}

// Keeps the default pairs, so only the choice between failing and merely reporting varies.
TimeLimits limits_with(bool fail_on_excess) {
    TimeLimits limits;
    limits.fail_on_excess = fail_on_excess;
    return limits;
}

// An empty payload means that the body did not fail, empty limits that none are set, and an empty
// elapsed that the time was not measured. The table fills these fields by position, so their order
// must match the rows.
struct ClassifyCase {
    const char* what;
    TestEntry entry;
    std::optional<FailurePayload> payload;
    std::optional<TimeLimits> limits;
    std::optional<Duration> elapsed;
    TestOutcome expected;
};

// The rows up to `non-text payload` have no limits and pair each kind of expectation with a
// missing, a text and a non-text payload. The rows from `999 ms` on vary the limits and the
// elapsed time.
TEST(ClassifyOutcome, ExpectationsPayloadsAndTimes) {
    const auto none = ExpectedFailure::none();
    const auto any = ExpectedFailure::any();
    const auto boom = ExpectedFailure::containing("boom");
    // `boom` is found inside this text but not in `bang`, which gives one match and one mismatch
    // for the same expectation.
    const FailurePayload text = TextPayload{"it went boom here"};
    const FailurePayload other_text = TextPayload{"bang"};
    const FailurePayload non_text = NonTextPayload{"int"};
    const auto ensure = limits_with(true);
    const auto report_only = limits_with(false);
    TimeLimits zero = limits_with(true);
    // Only the integration pair is zero. The unknown_test rows use these limits too, yet pass at
    // 119 s and fail at 120 s, because their pair is fixed.
    zero.integration_limits = {Duration::zero(), Duration::zero()};
    // Without a source file the message has no location at all, even though a line and a column
    // are still set.
    TestEntry no_source = golden_entry(any);
    no_source.source_file.clear();

    const std::string not_as_expected = "test did not panic as expected at tests/golden_vell.cpp:12:4";
    const std::string did_not_contain =
        "panic did not contain expected string\n      panic message: \"bang\"\n expected substring: \"boom\"";
    const std::string non_string =
        "expected panic with string value,\n found non-string value: `int`\n     expected substring: \"boom\"";

    const std::vector<ClassifyCase> cases = {
        {"passes", golden_entry(none), {}, {}, {}, TestOutcome::ok()},
        {"fails", golden_entry(none), text, {}, {}, TestOutcome::failed()},
        {"fails with a non-text value", golden_entry(none), non_text, {}, {}, TestOutcome::failed()},
        {"expected any failure", golden_entry(any), other_text, {}, {}, TestOutcome::ok()},
        {"expected any failure, non-text", golden_entry(any), non_text, {}, {}, TestOutcome::ok()},
        {"expected failure missing", golden_entry(any), {}, {}, {}, TestOutcome::failed_with_message(not_as_expected)},
        {"expected text, failure missing",
         golden_entry(boom),
         {},
         {},
         {},
         TestOutcome::failed_with_message(not_as_expected)},
        {"no source file", no_source, {}, {}, {}, TestOutcome::failed_with_message("test did not panic as expected")},
        {"text contained", golden_entry(boom), text, {}, {}, TestOutcome::ok()},
        {"empty text contained in empty",
         golden_entry(ExpectedFailure::containing("")),
         TextPayload{""},
         {},
         {},
         TestOutcome::ok()},
        {"text not contained",
         golden_entry(boom),
         other_text,
         {},
         {},
         TestOutcome::failed_with_message(did_not_contain)},
        {"non-text payload", golden_entry(boom), non_text, {}, {}, TestOutcome::failed_with_message(non_string)},
        {"999 ms", golden_entry(none), {}, ensure, milliseconds(999), TestOutcome::ok()},
        {"1000 ms", golden_entry(none), {}, ensure, milliseconds(1000), TestOutcome::time_limit_exceeded()},
        {"expected failure in time", golden_entry(boom), text, ensure, milliseconds(1000),
         TestOutcome::time_limit_exceeded()},
        {"failing and too long", golden_entry(none), text, ensure, seconds(5), TestOutcome::failed()},
        {"mismatch and too long", golden_entry(boom), other_text, ensure, seconds(5),
         TestOutcome::failed_with_message(did_not_contain)},
        {"report only", golden_entry(none), {}, report_only, seconds(5), TestOutcome::ok()},
        {"no limits", golden_entry(none), {}, {}, seconds(5), TestOutcome::ok()},
        {"not measured", golden_entry(none), {}, zero, {}, TestOutcome::ok()},
        {"zero limit", golden_entry(none), {}, zero, Duration::zero(), TestOutcome::time_limit_exceeded()},
        {"unit 99 ms", golden_entry(none, TestType::unit_test), {}, ensure, milliseconds(99), TestOutcome::ok()},
        {"unit 100 ms",
         golden_entry(none, TestType::unit_test),
         {},
         ensure,
         milliseconds(100),
         TestOutcome::time_limit_exceeded()},
        {"unknown 119 s", golden_entry(none, TestType::unknown_test), {}, zero, seconds(119), TestOutcome::ok()},
        {"unknown 120 s",
         golden_entry(none, TestType::unknown_test),
         {},
         zero,
         seconds(120),
         TestOutcome::time_limit_exceeded()},
    };
    for (const auto& c : cases) {
        const TestOutcome outcome = classify_outcome(c.entry, c.payload, c.limits, c.elapsed);
        // EXPECT_EQ does not stop the test, so a row with a wrong kind still has its message
        // checked and the later rows still run.
        EXPECT_EQ(outcome.kind, c.expected.kind) << c.what;
        EXPECT_EQ(outcome.message, c.expected.message) << c.what;
    }
}

// Double quotes, backslashes and control characters are escaped in both quoted texts, while single
// quotes and a printable non-ASCII letter stay as they are.
TEST(ClassifyOutcome, TextsAreQuotedInDebugForm) {
    // The zero character is appended on its own, because one inside the literal would end the text
    // when a std::string is built from it.
    const std::string expected_text = std::string("q\"\\\t\r\n") + '\0' + "\x1b";
    const TestEntry entry = golden_entry(ExpectedFailure::containing(expected_text));
    // The bytes c2 85 are one character in UTF-8, U+0085, so one escape is expected for them, not
    // two. The space after them is needed: a hex escape takes every hex digit that follows, and
    // the letters of `caf` are all hex digits.
    const TestOutcome outcome =
        classify_outcome(entry, TextPayload{"line\x7f \xc2\x85 caf\xc3\xa9 'x'"}, std::nullopt, std::nullopt);
    EXPECT_EQ(outcome.message,
              "panic did not contain expected string\n"
              "      panic message: \"line\\u{7f} \\u{85} caf\xc3\xa9 'x'\"\n"
              " expected substring: \"q\\\"\\\\\\t\\r\\n\\0\\u{1b}\"");
}

TEST(FormatTestTime, SecondsWithThreeDecimalsRoundedToTheMillisecond) {
    struct Row {
        Duration elapsed;
        const char* text;
    };
    // Half a millisecond rounds up: 499'999 ns prints 0.000s and 500'000 ns prints 0.001s. The
    // carry can reach the seconds: 59'999'600'000 ns is 59999 ms and 600'000 ns, which rounds to
    // 60000 ms and prints as 60.000s, since there is no minutes part.
    const Row rows[] = {
        {Duration::zero(), "0.000s"},      {Duration(499'999), "0.000s"},     {Duration(500'000), "0.001s"},
        {milliseconds(500), "0.500s"},     {milliseconds(734), "0.734s"},     {milliseconds(1500), "1.500s"},
        {milliseconds(12'034), "12.034s"}, {Duration(999'500'000), "1.000s"}, {Duration(59'999'600'000), "60.000s"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(format_test_time(row.elapsed), row.text) << row.elapsed.count();
    }
}

}  // namespace
}  // namespace golden
