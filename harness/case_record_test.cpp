/*
 * Runs a wrapped case whose exit check fails, captures the hint it prints and looks at the name in
 * the accept command.
 */
#include "harness/case_record.h"

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "harness/suite_checks.h"
#include "runner/capture.h"
#include "runner/env_testing.h"
#include "runner/failure_report.h"

namespace golden {
namespace {

// The accept command comes from the name the case runs under, whatever key its golden files have.
TEST(CaseRecordTest, AcceptCommandNamesTheRunningCaseNotItsKey) {
    SuiteState suite{read_suite_settings(testing_support::env_of(
                         {{"GOLDEN_DIFF", "1"}, {"GOLDEN_UPDATE", "0"}, {"VELL_BINARY", "/t/vell"}})),
                     {},
                     {},
                     {},
                     {},
                     {}};
    TestEntry entry;
    entry.name = "golden_stop_twice_renamed";
    entry.body = []() -> std::optional<std::string> {
        // The key differs from the entry's name on purpose, so the output shows which of the two
        // was used. The failure waits in the record and is thrown once the body has returned.
        check_exit(ToolRun{3, "", "", false, 0}, "stop_twice");
        return std::nullopt;
    };
    const auto captured = std::make_shared<CaptureBuffer>();
    set_capture_target(captured);
    EXPECT_THROW(with_case_records({std::move(entry)}, suite).front().body(), CaseFailure);
    set_capture_target(nullptr);
    const std::string output = captured->contents();
    EXPECT_NE(output.find("VELL_BINARY"), std::string::npos) << output;
    EXPECT_NE(output.find(" --exact golden_stop_twice_renamed --show-output"), std::string::npos) << output;
    // The space after the name matters: without it the pattern would also match the expected
    // `golden_stop_twice_renamed`.
    EXPECT_EQ(output.find("--exact golden_stop_twice "), std::string::npos) << output;
}

}  // namespace
}  // namespace golden
