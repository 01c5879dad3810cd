#include "harness/suite_checks.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/env.h"
#include "runner/checks.h"
#include "runner/failure_report.h"
#include "harness/case_runs.h"
#include "harness/golden_expectations.h"
#include "harness/golden_file_update.h"
#include "harness/golden_update.h"
#include "harness/project_paths.h"
#include "harness/unified_diff.h"

namespace golden {

namespace {

// A golden file that cannot give its value: the report the check gives instead, and the file the
// tool's bytes would make.
template <typename Value>
CheckFailure without_golden_value(const GoldenValue<Value>& golden, std::string bytes, std::string what,
                                  const SourcePosition& at) {
    return {hint_path(golden.path) + " " + golden.trouble + ".\n",
            [message = golden.failure_message, at] { fail_case(message, at); },
            GoldenFix{golden.path, std::make_shared<const std::string>(std::move(bytes)), std::move(what)},
            std::nullopt};
}

}  // namespace

void check_exit(const ToolRun& result, std::string_view key, const SourcePosition& at) {
    const GoldenValue<int> golden = expected_exit(key);
    if (golden.value == result.exit_code()) {
        return;
    }
    const std::string path = hint_path(golden.path);
    const std::string code = std::to_string(result.exit_code()) + "\n";
    const std::optional<int> shell_reported_signal = result.shell_reported_signal();
    std::string ending = "exited with " + std::to_string(result.exit_code());
    if (result.signalled) {
        ending = "was ended by a signal";
    } else if (shell_reported_signal) {
        ending = "was ended by signal " + std::to_string(*shell_reported_signal) + " (bash exited with " +
                 std::to_string(result.exit_code()) + ")";
    }
    CheckFailure failure;
    if (golden.value) {
        failure = {path + " holds exit code " + std::to_string(*golden.value) + "; the tool " + ending + ".\n",
                   [actual = result.exit_code(), expected = *golden.value, key = std::string(key), at] {
                       fail_equal(actual, expected, "exit code mismatch for " + key, at);
                   },
                   GoldenFix{golden.path, std::make_shared<const std::string>(code), "the new exit code"},
                   std::nullopt};
    } else {
        failure = without_golden_value(golden, code, "the exit code in " + path, at);
    }
    // -1 would read as an exit code, and every later crash would pass; so would bash's 128 plus the
    // signal's number for a tool that crashed in a shell line.
    if (result.signalled) {
        failure.fix.reset();
        failure.not_updating =
            "not updating " + display_text(golden.path) + ": the tool was ended by a signal, not an exit code\n";
    } else if (shell_reported_signal) {
        failure.fix.reset();
        failure.not_updating = "not updating " + display_text(golden.path) + ": bash exited with " +
                               std::to_string(result.exit_code()) + ", its status for a command ended by signal " +
                               std::to_string(*shell_reported_signal) + ", not an exit code\n";
    }
    case_runs::fail_check(result.run_number, std::move(failure));
}

void check_stdout(const ToolRun& result, std::string_view key, const SourcePosition& at) {
    GoldenValue<std::string> golden = expected_stdout(key);
    if (golden.value == result.standard_output) {
        return;
    }
    // Reported at once, the report is made from the run's own bytes: a large output is not copied.
    if (golden.value && !case_runs::judged_together()) {
        fail_equal_bytes(result.standard_output, *golden.value, std::nullopt, at);
    }
    if (!golden.value) {
        case_runs::fail_check(result.run_number, without_golden_value(golden, result.standard_output,
                                                                      "the output in " + hint_path(golden.path), at));
        return;
    }
    // The diff of a large output is worth making only when it is shown.
    std::string mismatch;
    if (golden_diff_from(platform::process_environment_bytes())) {
        mismatch = output_mismatch(*golden.value, result.standard_output, display_text(golden.path));
    }
    // One copy of the output, for the report and the file alike: the run's own is gone by the time the
    // case ends with the report.
    auto actual = std::make_shared<const std::string>(result.standard_output);
    case_runs::fail_check(result.run_number, {std::move(mismatch),
                                              [actual, expected = std::move(*golden.value), at] {
                                                  fail_equal_bytes(*actual, expected, std::nullopt, at);
                                              },
                                              GoldenFix{golden.path, actual, "the actual output"}, std::nullopt});
}

void check_stderr_contains(const ToolRun& result, std::string_view marker, std::string_view message,
                           const SourcePosition& at) {
    const std::string text = result.stderr_text();
    if (text.find(marker) != std::string::npos) {
        return;
    }
    case_runs::fail_check(result.run_number, {"standard error lacks \"" + escape_for_display(marker) + "\".\n",
                                              [report = std::string(message) + text, at] { fail_check(report, at); },
                                              std::nullopt, std::nullopt});
}

void check_after_run(const ToolRun& result, bool holds, std::string_view condition, const SourcePosition& at) {
    if (holds) {
        return;
    }
    case_runs::fail_check(result.run_number,
                          {"`" + std::string(condition) + "` does not hold.\n",
                           [report = "assertion failed: " + std::string(condition), at] { fail_check(report, at); },
                           std::nullopt, std::nullopt});
}

}  // namespace golden
