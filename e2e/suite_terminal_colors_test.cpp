// Colours as a user at a terminal sees them: the suite's standard output is a pseudo-terminal, so
// the automatic colour mode colours the report unless NO_COLOR asks for plain text; `--color`
// still decides when it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// What `setaf 2` (green) of the xterm description puts before the verdict.
constexpr std::string_view kGreenOk = "\x1b[32mok";

struct TerminalCase {
    std::string label;
    Environment environment;
    std::vector<std::string> color_option;
    bool colored;
};

class TerminalColors : public ::testing::TestWithParam<TerminalCase> {
protected:
    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    platform::TempDir homes_ = fresh_dir();
};

TEST_P(TerminalColors, ReportIsColoredOnlyWhenAsked) {
    Environment environment{{"TERM", "xterm"}, {"TMPDIR", homes_.path().string()}};
    environment.insert(environment.end(), GetParam().environment.begin(), GetParam().environment.end());
    std::vector<std::string> arguments{"--exact", "golden_list_empty"};
    arguments.insert(arguments.end(), GetParam().color_option.begin(), GetParam().color_option.end());

    const Execution run = run_on_terminal(GOLDEN_VELL_PATH, arguments, environment);

    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    if (GetParam().colored) {
        EXPECT_NE(run.standard_output.find("test golden_list_empty ... " + std::string(kGreenOk)), std::string::npos)
            << run.standard_output;
    } else {
        EXPECT_NE(run.standard_output.find("test golden_list_empty ... ok\r\n"), std::string::npos)
            << run.standard_output;
        EXPECT_EQ(run.standard_output.find('\x1b'), std::string::npos) << run.standard_output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    NoColorAndOption, TerminalColors,
    ::testing::Values(TerminalCase{"AutoWithoutNoColor", {}, {}, true},
                      TerminalCase{"AutoWithNoColor", {{"NO_COLOR", "1"}}, {}, false},
                      TerminalCase{"AutoWithNoColorZero", {{"NO_COLOR", "0"}}, {}, false},
                      TerminalCase{"AutoWithEmptyNoColor", {{"NO_COLOR", ""}}, {}, true},
                      TerminalCase{"AlwaysWinsOverNoColor", {{"NO_COLOR", "1"}}, {"--color", "always"}, true},
                      TerminalCase{"NeverOnATerminal", {}, {"--color", "never"}, false}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace golden::e2e
