#include "runner/case_registry.h"

#include <algorithm>
#include <tuple>

#include "runner/failure_report.h"

namespace golden {

namespace {

// The file that holds the cases, as listings and reports name it.
constexpr std::string_view kSuiteSourceFile = "tests/golden_vell.cpp";

// Where a case's name starts on the line of its GOLDEN_CASE.
constexpr std::size_t kCaseNameColumn = sizeof("GOLDEN_CASE(");

// Filled while the program starts, before main; read once by registered_cases().
std::vector<TestEntry>& registrations() {
    static std::vector<TestEntry> entries;
    return entries;
}

std::string place_of(const TestEntry& entry) {
    return entry.source_file + ":" + std::to_string(entry.start_line) + ":" + std::to_string(entry.start_col);
}

}  // namespace

void apply_marker(TestEntry& entry, const IgnoreMarker& marker) {
    entry.ignore = true;
    if (marker.reason) {
        entry.ignore_message = std::string(*marker.reason);
    }
}

void apply_marker(TestEntry& entry, const ExpectFailureMarker& marker) {
    entry.expected_failure =
        marker.message ? ExpectedFailure::containing(std::string(*marker.message)) : ExpectedFailure::any();
}

TestEntry case_entry(std::string_view name, std::size_t line, CaseFunction function) {
    TestEntry entry;
    entry.name = std::string(name);
    entry.test_type = TestType::integration_test;
    entry.source_file = std::string(kSuiteSourceFile);
    entry.start_line = line;
    entry.start_col = kCaseNameColumn;
    entry.end_line = line;
    entry.end_col = kCaseNameColumn + name.size();
    entry.body = [function]() -> std::optional<std::string> {
        function();
        return std::nullopt;
    };
    return entry;
}

void register_case(TestEntry entry) { registrations().push_back(std::move(entry)); }

SortedCases sorted_by_name(std::vector<TestEntry> entries) {
    // Names compare as bytes (char_traits<char> orders unsigned); the place breaks ties so that a
    // repeated name is reported the same way every time.
    std::sort(entries.begin(), entries.end(), [](const TestEntry& left, const TestEntry& right) {
        return std::tie(left.name, left.source_file, left.start_line) <
               std::tie(right.name, right.source_file, right.start_line);
    });
    const auto repeated =
        std::adjacent_find(entries.begin(), entries.end(),
                           [](const TestEntry& left, const TestEntry& right) { return left.name == right.name; });
    if (repeated != entries.end()) {
        return {{},
                "the case name " + repeated->name + " is registered twice, at " + place_of(*repeated) + " and at " +
                    place_of(*std::next(repeated))};
    }
    return {std::move(entries), std::nullopt};
}

std::vector<TestEntry> registered_cases() {
    SortedCases sorted = sorted_by_name(registrations());
    if (sorted.repeated_name) {
        fatal_stop(*sorted.repeated_name);
    }
    return std::move(sorted.entries);
}

}  // namespace golden
