#include "runner/case_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runner/failure_report.h"
#include "runner/outcome.h"
#include "runner/selection.h"
#include "runner/test_entry_testing.h"

namespace golden {
namespace {

// Cases registered the way the suite registers its own, into this test program's registry. Each
// line number is taken on the line above its GOLDEN_CASE.

bool plain_case_ran = false;

// The constant and its case must stay on adjacent lines: anything put between them moves the case
// down and makes the expected line wrong. This holds for each pair below.
constexpr std::size_t kPlainLine = __LINE__ + 1;
GOLDEN_CASE(zz_plain) { plain_case_ran = true; }

constexpr std::size_t kIgnoredLine = __LINE__ + 1;
GOLDEN_CASE(ignored, GOLDEN_IGNORE) {}

constexpr std::size_t kIgnoredWithReasonLine = __LINE__ + 1;
GOLDEN_CASE(ignored_with_reason, GOLDEN_IGNORE("needs a thousand listeners")) {}

// The throw happens only when a test calls the body; registering the case does not run it.
constexpr std::size_t kExpectedToFailLine = __LINE__ + 1;
GOLDEN_CASE(expected_to_fail, GOLDEN_EXPECT_FAILURE) { throw CaseFailure{"anything at all"}; }

constexpr std::size_t kExpectedToFailWithTextLine = __LINE__ + 1;
GOLDEN_CASE(expected_to_fail_with_text, GOLDEN_EXPECT_FAILURE("exit code mismatch")) {}

constexpr std::size_t kBothMarkersLine = __LINE__ + 1;
GOLDEN_CASE(Both_markers, GOLDEN_IGNORE, GOLDEN_EXPECT_FAILURE("slow")) {}

using testing_support::names_of;

// The list is static so that the returned reference stays valid after the call. A missing name
// throws, which fails the calling test instead of handing it a wrong entry.
const TestEntry& registered(const std::string& name) {
    static const std::vector<TestEntry> kEntries = registered_cases();
    for (const TestEntry& entry : kEntries) {
        if (entry.name == name) {
            return entry;
        }
    }
    throw std::runtime_error("not registered: " + name);
}

// The order differs from that of registration: zz_plain is registered first and comes last. The
// capital B sorts before every lowercase letter, and a name that is the beginning of another comes
// before it.
TEST(CaseRegistry, HandsOverEveryRegisteredCaseInByteOrderOfTheNames) {
    EXPECT_EQ(names_of(registered_cases()),
              (std::vector<std::string>{"Both_markers", "expected_to_fail", "expected_to_fail_with_text", "ignored",
                                        "ignored_with_reason", "zz_plain"}));
}

// One row of the table below: the fields expected in a registered entry. failure_text is empty
// when the marker gives no text or is absent.
struct Registered {
    std::string name;
    std::size_t line;
    bool ignore;
    std::optional<std::string> ignore_message;
    ExpectedFailure::Kind expected_failure;
    std::string failure_text;
};

TEST(CaseRegistry, EachCaseCarriesItsPositionAndWhatItsMarkersSet) {
    using Kind = ExpectedFailure::Kind;
    const std::vector<Registered> table = {
        {"zz_plain", kPlainLine, false, std::nullopt, Kind::no, ""},
        {"ignored", kIgnoredLine, true, std::nullopt, Kind::no, ""},
        {"ignored_with_reason", kIgnoredWithReasonLine, true, "needs a thousand listeners", Kind::no, ""},
        {"expected_to_fail", kExpectedToFailLine, false, std::nullopt, Kind::yes, ""},
        {"expected_to_fail_with_text", kExpectedToFailWithTextLine, false, std::nullopt, Kind::yes_with_message,
         "exit code mismatch"},
        {"Both_markers", kBothMarkersLine, true, std::nullopt, Kind::yes_with_message, "slow"},
    };
    for (const Registered& row : table) {
        SCOPED_TRACE(row.name);
        const TestEntry& entry = registered(row.name);
        // case_entry writes the fixed path of the suite, so cases registered from this test
        // program carry it too.
        EXPECT_EQ(entry.source_file, "tests/golden_vell.cpp");
        EXPECT_EQ(entry.start_line, row.line);
        EXPECT_EQ(entry.end_line, row.line);
        EXPECT_EQ(entry.start_col, 13u);  // just past "GOLDEN_CASE("
        // The end column is one past the last character: the seven letters of "ignored" start at
        // 13 and end at 20.
        EXPECT_EQ(entry.end_col, 13u + row.name.size());
        EXPECT_EQ(entry.test_type, TestType::integration_test);
        EXPECT_EQ(entry.ignore, row.ignore);
        EXPECT_EQ(entry.ignore_message, row.ignore_message);
        EXPECT_EQ(entry.expected_failure.kind, row.expected_failure);
        EXPECT_EQ(entry.expected_failure.message, row.failure_text);
        EXPECT_FALSE(entry.compile_fail);
        EXPECT_FALSE(entry.no_run);
    }
}

TEST(CaseRegistry, TheBodyRunsTheCaseFunction) {
    // Reset first, so that a true value below can only come from this call of the body.
    plain_case_ran = false;
    EXPECT_EQ(registered("zz_plain").body(), std::nullopt);
    EXPECT_TRUE(plain_case_ran);
    // The body catches nothing: a CaseFailure thrown by the case function passes through to the
    // caller.
    EXPECT_THROW(registered("expected_to_fail").body(), CaseFailure);
}

// What the help text promises of the markers, as the runner reads the fields they set.
TEST(CaseMarkers, IgnoredCasesRunOnlyWhenIgnoredCasesAreAskedFor) {
    RunOptions only_ignored;
    only_ignored.ignored_mode = IgnoredMode::Only;
    EXPECT_EQ(names_of(select_cases(only_ignored, registered_cases())),
              (std::vector<std::string>{"Both_markers", "ignored", "ignored_with_reason"}));
}

TEST(CaseMarkers, ExpectedFailuresPassOnlyWhenTheyFailWithTheirText) {
    // The payload is what the case failed with; without one, the case ran to its end. The body
    // itself is not run here.
    const auto outcome = [](const std::string& name, std::optional<FailurePayload> payload) {
        return classify_outcome(registered(name), payload, std::nullopt, std::nullopt);
    };
    // This text only begins with the expected "exit code mismatch" and still matches, so the
    // marker asks for a part of the message and not for all of it.
    const FailurePayload mismatch = TextPayload{"exit code mismatch for setup"};
    const FailurePayload other = TextPayload{"setup stderr should contain 'READY:testid', got: "};

    EXPECT_EQ(outcome("expected_to_fail", other), TestOutcome::ok());
    EXPECT_TRUE(outcome("expected_to_fail", std::nullopt).is_failure());
    EXPECT_EQ(outcome("expected_to_fail_with_text", mismatch), TestOutcome::ok());
    EXPECT_TRUE(outcome("expected_to_fail_with_text", other).is_failure());
    EXPECT_TRUE(outcome("expected_to_fail_with_text", std::nullopt).is_failure());
    EXPECT_TRUE(outcome("zz_plain", mismatch).is_failure());

    // Both_markers drops out because it also expects a failure. The merely ignored cases stay
    // selected under the default ignored mode.
    RunOptions excluding;
    excluding.exclude_expected_failures = true;
    EXPECT_EQ(names_of(select_cases(excluding, registered_cases())),
              (std::vector<std::string>{"ignored", "ignored_with_reason", "zz_plain"}));
}

// Gives case_entry a function to wrap; sorting looks only at names and places and never calls it.
void no_op() {}

std::vector<TestEntry> entries_named(const std::vector<std::pair<std::string, std::size_t>>& names_and_lines) {
    std::vector<TestEntry> entries;
    for (const auto& [name, line] : names_and_lines) {
        entries.push_back(case_entry(name, line, no_op));
    }
    return entries;
}

// The underscore (0x5F) sorts before "b" (0x62), so "a_b" precedes "ab". The name that starts with
// the byte 0xC3 comes last only if bytes compare as unsigned; as a signed char it would be
// negative and come first.
TEST(SortedByName, OrdersByTheBytesOfTheNames) {
    const SortedCases sorted =
        sorted_by_name(entries_named({{"b", 1}, {"\xC3\xA9t\xC3\xA9", 2}, {"ab", 3}, {"B", 4}, {"a_b", 5}, {"a", 6}}));
    EXPECT_EQ(sorted.repeated_name, std::nullopt);
    EXPECT_EQ(names_of(sorted.entries), (std::vector<std::string>{"B", "a", "a_b", "ab", "b", "\xC3\xA9t\xC3\xA9"}));
}

TEST(SortedByName, ANameGivenTwiceIsRefusedWithBothPlaces) {
    const SortedCases sorted =
        sorted_by_name(entries_named({{"golden_setup", 40}, {"golden_list", 5}, {"golden_setup", 12}}));
    EXPECT_EQ(sorted.repeated_name,
              "the case name golden_setup is registered twice, at tests/golden_vell.cpp:12:13 "
              "and at tests/golden_vell.cpp:40:13");
    EXPECT_TRUE(sorted.entries.empty());
}

}  // namespace
}  // namespace golden
