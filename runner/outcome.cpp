/*
 * Turns what a test body did into a TestOutcome, and reads and formats the times that go with it.
 * classify_outcome first compares the failure payload, if there is one, with what the entry
 * expects, and lets the elapsed time matter only when that comparison gives a pass. The limits
 * come from read_time_limits, which starts from the defaults and lets environment variables
 * replace a pair; a malformed variable ends the process through fatal_stop.
 */
#include "runner/outcome.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "platform/debug_text.h"
#include "runner/decimal.h"
#include "runner/failure_report.h"

namespace golden {
namespace {

// Milliseconds from the environment can exceed what a nanosecond count holds; such a limit is
// simply never reached.
Duration milliseconds_saturated(std::uint64_t milliseconds) {
    // With a 64-bit count this is 9223372036854, the largest number of milliseconds whose product
    // with 1'000'000 still fits. The check has to come before the conversion, which would
    // overflow.
    constexpr auto kMaxMilliseconds = static_cast<std::uint64_t>(std::numeric_limits<Duration::rep>::max() / 1'000'000);
    if (milliseconds > kMaxMilliseconds) {
        return Duration::max();
    }
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
}

// There is no return after fatal_stop, so this relies on that call not coming back.
std::uint64_t parse_threshold_part(std::string_view variable, std::string_view part) {
    const auto parsed = parse_decimal(part);
    if (const auto* number = std::get_if<std::uint64_t>(&parsed)) {
        return *number;
    }
    fatal_stop("Duration value in variable " + std::string(variable) + " is expected to be a number, but got " +
               std::string(part));
}

void read_threshold_variable(const char* variable, const platform::EnvLookup& env, ThresholdPair& pair) {
    const std::optional<std::string> value = env(variable);
    if (!value) {
        return;
    }
    const std::string_view text = *value;
    // Splits at the first comma only. `500,1000,2000` gives `500` and `1000,2000`, and the second
    // part is then refused as a number.
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        fatal_stop("Duration variable " + std::string(variable) +
                   " expected to have 2 numbers separated by comma, but got " + *value);
    }
    const std::uint64_t warn = parse_threshold_part(variable, text.substr(0, comma));
    const std::uint64_t critical = parse_threshold_part(variable, text.substr(comma + 1));
    // Equal values are accepted. The raw numbers are compared, since two different values could
    // both saturate to the same limit.
    if (warn > critical) {
        fatal_stop("Test execution warn time should be less or equal to the critical time");
    }
    pair = {milliseconds_saturated(warn), milliseconds_saturated(critical)};
}

std::string missing_failure_message(const TestEntry& entry) {
    std::string message = "test did not panic as expected";
    if (!entry.source_file.empty()) {
        message +=
            " at " + entry.source_file + ":" + std::to_string(entry.start_line) + ":" + std::to_string(entry.start_col);
    }
    return message;
}

// The first step: what the body did against what the entry expects.
TestOutcome compare_with_expectation(const TestEntry& entry, const std::optional<FailurePayload>& payload) {
    const ExpectedFailure& expected = entry.expected_failure;
    if (expected.kind == ExpectedFailure::Kind::no) {
        // An unexpected failure carries no message here, whatever the payload holds.
        return payload ? TestOutcome::failed() : TestOutcome::ok();
    }
    if (!payload) {
        return TestOutcome::failed_with_message(missing_failure_message(entry));
    }
    if (expected.kind == ExpectedFailure::Kind::yes) {
        return TestOutcome::ok();
    }
    // From here on a text is expected, and a payload known only by its type name has none to
    // search.
    if (const auto* non_text = std::get_if<NonTextPayload>(&*payload)) {
        return TestOutcome::failed_with_message(
            "expected panic with string value,\n found non-string value: `" + non_text->type_name +
            "`\n     expected substring: " + platform::debug_quoted(expected.message));
    }
    const std::string& raised = std::get<TextPayload>(*payload).text;
    // An empty expected text is found in any message, even an empty one.
    if (raised.find(expected.message) != std::string::npos) {
        return TestOutcome::ok();
    }
    return TestOutcome::failed_with_message(
        "panic did not contain expected string\n      panic message: " + platform::debug_quoted(raised) +
        "\n expected substring: " + platform::debug_quoted(expected.message));
}

}  // namespace

ThresholdPair thresholds_for(const TimeLimits& limits, TestType type) {
    switch (type) {
        case TestType::unit_test:
            return limits.unit_limits;
        case TestType::integration_test:
            return limits.integration_limits;
        case TestType::doc_test:
            return limits.doc_limits;
        case TestType::unknown_test:
            break;
    }
    // This pair is not part of TimeLimits, so no environment variable changes it.
    return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

TimeLimits read_time_limits(bool fail_on_excess, const platform::EnvLookup& env) {
    TimeLimits limits;
    limits.fail_on_excess = fail_on_excess;
    read_threshold_variable(kUnitTimeVariable, env, limits.unit_limits);
    read_threshold_variable(kIntegrationTimeVariable, env, limits.integration_limits);
    read_threshold_variable(kDocTimeVariable, env, limits.doc_limits);
    return limits;
}

TestOutcome classify_outcome(const TestEntry& entry, const std::optional<FailurePayload>& payload,
                             const std::optional<TimeLimits>& limits, const std::optional<Duration>& elapsed) {
    TestOutcome outcome = compare_with_expectation(entry, payload);
    // Reaching the critical time already counts as exceeding it: 1000 ms fails against a limit of
    // 1000 ms. A test that failed keeps its own outcome, so its message is not lost.
    if (outcome.kind == TestOutcome::Kind::Ok && limits && limits->fail_on_excess && elapsed &&
        *elapsed >= thresholds_for(*limits, entry.test_type).critical) {
        return TestOutcome::time_limit_exceeded();
    }
    return outcome;
}

std::string format_test_time(Duration elapsed) {
    // A negative duration is shown as zero; cast without the clamp, it would become a huge
    // unsigned number.
    const auto nanoseconds = static_cast<std::uint64_t>(std::max(elapsed.count(), Duration::rep{0}));
    // Rounds half up in whole numbers: 999'500'000 ns gives 999 + 1 = 1000 ms, printed as 1.000s.
    const std::uint64_t milliseconds = nanoseconds / 1'000'000 + (nanoseconds % 1'000'000 >= 500'000 ? 1 : 0);
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%llu.%03llus", static_cast<unsigned long long>(milliseconds / 1000),
                  static_cast<unsigned long long>(milliseconds % 1000));
    return text.data();
}

}  // namespace golden
