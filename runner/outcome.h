// How a test ended, and the execution-time limits that can turn a pass into a failure.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "platform/env.h"
#include "runner/test_entry.h"

namespace golden {

using Duration = std::chrono::nanoseconds;

struct TestOutcome {
    enum class Kind { Ok, Failed, FailedWithMessage, Ignored, TimeLimitExceeded };
    Kind kind = Kind::Ok;
    std::string message;  // FailedWithMessage only

    static TestOutcome ok() { return {Kind::Ok, {}}; }
    static TestOutcome failed() { return {Kind::Failed, {}}; }
    static TestOutcome failed_with_message(std::string text) { return {Kind::FailedWithMessage, std::move(text)}; }
    static TestOutcome ignored() { return {Kind::Ignored, {}}; }
    static TestOutcome time_limit_exceeded() { return {Kind::TimeLimitExceeded, {}}; }

    bool is_failure() const {
        return kind == Kind::Failed || kind == Kind::FailedWithMessage || kind == Kind::TimeLimitExceeded;
    }
    friend bool operator==(const TestOutcome&, const TestOutcome&) = default;
};

// What a body raised when it failed. Text is a CaseFailure's message (read only for an entry that
// expects a failure text, empty otherwise), a thrown std::string or C string, a std::exception's
// what(), or a message the body returned; anything else is known only by its (demangled) type name.
struct TextPayload {
    std::string text;
};
struct NonTextPayload {
    std::string type_name;
};
using FailurePayload = std::variant<TextPayload, NonTextPayload>;

struct ThresholdPair {
    Duration warn;
    Duration critical;
};

struct TimeLimits {
    bool fail_on_excess = false;
    ThresholdPair unit_limits{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    ThresholdPair integration_limits{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    ThresholdPair doc_limits{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
};

inline constexpr const char* kUnitTimeVariable = "GOLDEN_TIME_UNIT";
inline constexpr const char* kIntegrationTimeVariable = "GOLDEN_TIME_INTEGRATION";
inline constexpr const char* kDocTimeVariable = "GOLDEN_TIME_DOCTEST";

// The pair for an entry's kind; unknown_test entries have the fixed 60 s / 120 s.
ThresholdPair thresholds_for(const TimeLimits& limits, TestType type);

// Reads the three threshold variables (unit, integration, documentation); a malformed one is a
// fatal stop with its message.
TimeLimits read_time_limits(bool fail_on_excess, const platform::EnvLookup& env);

TestOutcome classify_outcome(const TestEntry& entry, const std::optional<FailurePayload>& payload,
                             const std::optional<TimeLimits>& limits, const std::optional<Duration>& elapsed);

// Seconds with three decimals and "s": 0.500s, 12.034s.
std::string format_test_time(Duration elapsed);

}  // namespace golden
