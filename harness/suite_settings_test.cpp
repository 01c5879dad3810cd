/*
 * Pins down which spellings of the suite's variables are accepted and what each one yields. The
 * update and hint tests pass made-up variables through read_suite_settings, while the other two
 * call parse_leaks and parse_keep_homes directly. For those parsers an absent input stands for an
 * unset variable, and an absent result means the value was rejected.
 */
#include "harness/suite_settings.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "runner/env_testing.h"

namespace golden {
namespace {

// One row of the update table: the variables set, the mode they must give and the exact refusal
// text, which is empty unless the mode is refused.
struct ModeCase {
    std::map<std::string, std::string> variables;
    UpdateMode mode;
    std::string refusal;
};

TEST(SuiteSettingsTest, UpdateModeFollowsGoldenUpdateAndCi) {
    const std::string not_on_ci = "GOLDEN_UPDATE is set, but CI is \"true\": CI never rewrites golden files";
    // GOLDEN_UPDATE is judged before CI: "2\n" with CI "true" gets the message about the bad
    // value, not the one about CI. CI counts as off when unset, empty, "0" or "false"; case
    // matters, so "False" still refuses an update.
    const ModeCase cases[] = {
        {{}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", ""}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "0"}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "false"}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "0"}, {"CI", "true"}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "1"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "true"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", ""}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "0"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "false"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "true"}}, UpdateMode::refused, not_on_ci},
        {{{"GOLDEN_UPDATE", "true"}, {"CI", "1"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is set, but CI is \"1\": CI never rewrites golden files"},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "False"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is set, but CI is \"False\": CI never rewrites golden files"},
        {{{"GOLDEN_UPDATE", "yes"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is \"yes\"; set it to 1 to update golden files or to 0 to check them"},
        {{{"GOLDEN_UPDATE", "2\n"}, {"CI", "true"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is \"2\\n\"; set it to 1 to update golden files or to 0 to check them"},
    };
    for (const ModeCase& expected : cases) {
        const GoldenUpdate update = read_suite_settings(testing_support::env_of(expected.variables)).update;
        // The map sorts by name, so the row with both variables set to 1 and true is labelled
        // "CI=true GOLDEN_UPDATE=1 ".
        std::string label;
        for (const auto& [name, value] : expected.variables) {
            label += name + "=" + value + " ";
        }
        SCOPED_TRACE(label);
        EXPECT_EQ(update.mode, expected.mode);
        EXPECT_EQ(update.refusal, expected.refusal);
        // A refused update still counts as requested; only the mode off does not.
        EXPECT_EQ(update.requested(), expected.mode != UpdateMode::off);
    }
}

TEST(SuiteSettingsTest, HintsAreOnUnlessGoldenDiffSwitchesThemOff) {
    // Unset and empty differ here: with no variable the hints are on, with an empty one they are
    // off.
    EXPECT_TRUE(read_suite_settings(testing_support::env_of({})).hints);
    for (const char* off : {"", "0", "false"}) {
        EXPECT_FALSE(read_suite_settings(testing_support::env_of({{"GOLDEN_DIFF", off}})).hints) << off;
    }
    // Words such as "yes" switch hints on, although GOLDEN_UPDATE refuses the same word.
    for (const char* on : {"1", "true", "yes", "full"}) {
        EXPECT_TRUE(read_suite_settings(testing_support::env_of({{"GOLDEN_DIFF", on}})).hints) << on;
    }
}

TEST(SuiteSettingsTest, LeaksTakesFailAndZeroAndNothingElse) {
    // Unset and "0" both give the default, but a variable set to nothing is rejected, and so is
    // "FAIL" because case matters.
    const std::pair<std::optional<std::string>, std::optional<LeftProcesses>> values[] = {
        {std::nullopt, LeftProcesses::named},
        {"0", LeftProcesses::named},
        {"fail", LeftProcesses::fail},
        {"", std::nullopt},
        {"1", std::nullopt},
        {"FAIL", std::nullopt},
    };
    for (const auto& [value, leaks] : values) {
        // The "(unset)" label keeps a failure of the absent value apart from one of the empty
        // string.
        EXPECT_EQ(parse_leaks(value), leaks) << value.value_or("(unset)");
    }
}

TEST(SuiteSettingsTest, KeepHomesTakesFailedAllAndZeroAndNothingElse) {
    // Matching is exact: "failed " with its trailing blank is rejected, so nothing is trimmed
    // first.
    const std::pair<std::optional<std::string>, std::optional<KeepHomes>> values[] = {
        {std::nullopt, KeepHomes::none}, {"0", KeepHomes::none},    {"failed", KeepHomes::failed},
        {"all", KeepHomes::all},         {"", std::nullopt},        {"1", std::nullopt},
        {"FAILED", std::nullopt},        {"failed ", std::nullopt}, {"true", std::nullopt},
    };
    for (const auto& [value, keep] : values) {
        EXPECT_EQ(parse_keep_homes(value), keep) << value.value_or("(unset)");
    }
}

}  // namespace
}  // namespace golden
