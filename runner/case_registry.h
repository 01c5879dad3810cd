// How a case joins the suite: GOLDEN_CASE declares the case function and registers it, before
// main runs, with any markers that change how the runner treats it; registered_cases() hands the
// runner every registered case in ascending byte order of the names.
//
//   GOLDEN_CASE(golden_setup) { ... }
//   GOLDEN_CASE(golden_slow_listing, GOLDEN_IGNORE("needs a thousand listeners")) { ... }
//   GOLDEN_CASE(golden_refuses_bad_id, GOLDEN_EXPECT_FAILURE("exit code mismatch")) { ... }
//
// The markers are the ones the help text describes under "Test Attributes:". It also names
// GOLDEN_BENCH, for which there is no marker: the help text is fixed and describes every kind of
// entry the runner can run, and --bench is still accepted (it reports every case as ignored), but
// a golden case runs a tool once and is never a benchmark, so nothing here declares one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/test_entry.h"

namespace golden {

// GOLDEN_IGNORE, or GOLDEN_IGNORE("reason"): the runner skips the case unless ignored cases are
// asked for (--ignored, --include-ignored); the reason shows beside the skipped case.
struct IgnoreMarker {
    std::optional<std::string_view> reason;

    constexpr IgnoreMarker operator()(std::string_view text) const { return {text}; }
};

// GOLDEN_EXPECT_FAILURE, or GOLDEN_EXPECT_FAILURE("text"): the case passes only when it fails (a
// failed check or a thrown CaseFailure), and with the text, when one is given, in the failure
// message.
struct ExpectFailureMarker {
    std::optional<std::string_view> message;

    constexpr ExpectFailureMarker operator()(std::string_view text) const { return {text}; }
};

inline constexpr IgnoreMarker kIgnoreMarker{};
inline constexpr ExpectFailureMarker kExpectFailureMarker{};

void apply_marker(TestEntry& entry, const IgnoreMarker& marker);
void apply_marker(TestEntry& entry, const ExpectFailureMarker& marker);

using CaseFunction = void (*)();

// The entry of a case whose GOLDEN_CASE stands at the start of `line` of the suite source: an
// integration test, with the position of its name.
TestEntry case_entry(std::string_view name, std::size_t line, CaseFunction function);

// Adds the entry to those registered_cases() returns.
void register_case(TestEntry entry);

// What GOLDEN_CASE leaves behind: an object whose construction registers the case.
class CaseRegistration {
public:
    template <typename... Markers>
    CaseRegistration(std::string_view name, std::size_t line, CaseFunction function, const Markers&... markers) {
        TestEntry entry = case_entry(name, line, function);
        (apply_marker(entry, markers), ...);
        register_case(std::move(entry));
    }
};

// Entries in ascending byte order of their names, or what is wrong with them.
struct SortedCases {
    std::vector<TestEntry> entries;
    // Set when two entries share a name, naming it and both places.
    std::optional<std::string> repeated_name;
};

SortedCases sorted_by_name(std::vector<TestEntry> entries);

// Every registered case, sorted by name. Two cases of one name are a mistake in the suite's
// source that no run could report sensibly: a fatal stop names the name and both places.
std::vector<TestEntry> registered_cases();

}  // namespace golden

#define GOLDEN_IGNORE ::golden::kIgnoreMarker
#define GOLDEN_EXPECT_FAILURE ::golden::kExpectFailureMarker

// Declares the case function `name` and registers it with its markers. Stand the macro at the
// start of a line and keep it on one line: the registry records the name at that line, starting in
// the column just past "GOLDEN_CASE(", and listings report that position.
#define GOLDEN_CASE(name, ...)                                                                              \
    void name();                                                                                            \
    const ::golden::CaseRegistration name##_registration(#name, __LINE__, name __VA_OPT__(, ) __VA_ARGS__); \
    void name()
