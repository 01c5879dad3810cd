// What a run tells GitHub Actions when it runs there (GITHUB_ACTIONS=true): an error annotation
// per failed test at its failing check, and, when GITHUB_STEP_SUMMARY names a file, a Markdown
// table of the run appended to that file when the run ends. Outside GitHub Actions it writes
// nothing.
//
//   ::error file=tests/golden_vell.cpp,line=42,col=5,title=golden_setup failed::{lead}{message}
//
// {lead} is what the case said of the failure before its report, when it did (TestFailure::lead).
//
// The annotations go to standard error, which the Actions runner reads workflow commands from as
// it reads standard output, so that the console report on standard output stays as it is (a JSON
// or XML document stays readable).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/result.h"
#include "reports/output_stream.h"
#include "runner/run_report.h"

namespace golden {

inline constexpr std::string_view kGithubActionsVariable = "GITHUB_ACTIONS";
inline constexpr std::string_view kStepSummaryVariable = "GITHUB_STEP_SUMMARY";

// No report unless GITHUB_ACTIONS is "true"; then one that annotates on standard error and
// appends to the step summary file when GITHUB_STEP_SUMMARY names one.
std::unique_ptr<RunReport> github_actions_report(const platform::EnvLookup& env);

// A workflow command's message: "%", carriage return and line feed escaped as the runner reads
// them back; the message is cut after 20 lines or 4 KiB, saying how much was left out, with the
// `after_text` bytes of a long message that follow `text` and were never given.
std::string annotation_message(std::string_view text, std::size_t after_text = 0);

// The same for `lead` followed by `text`: what the case said of its failure before the report,
// then the report's message, both within the one bound.
std::string annotation_message(std::string_view lead, std::string_view text, std::size_t after_text = 0);

class GithubActionsReport final : public RunReport {
public:
    GithubActionsReport(std::unique_ptr<OutputStream> annotations, std::optional<std::filesystem::path> step_summary);

    platform::Status test_finished(const TestFinished& event) override;
    platform::Status run_finished(const RunFinished& event) override;

private:
    std::unique_ptr<OutputStream> annotations_;
    std::optional<std::filesystem::path> step_summary_;
    // The table's rows, one per finished test, when there is a step summary to append them to.
    std::vector<std::string> rows_;
};

}  // namespace golden
