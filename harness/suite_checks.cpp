/*
 * Judges a tool run against golden files, a marker in its standard error or a condition, and
 * records the outcome with the running case. Each check notes itself in the CaseRecord before it
 * compares, so the record knows the checks that held too. A check that fails fills a FailedCheck
 * and hands it to fail_check; check_stdout alone has a direct report as well, for when failed
 * checks do not wait. The golden folder comes from the record's settings, so a refused project
 * root is reported before the check is noted.
 */
#include "harness/suite_checks.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "harness/case_record.h"
#include "harness/golden_expectations.h"
#include "runner/checks.h"

namespace golden {

namespace {

// What every check on a golden file records: the file, and what it held or why it gave nothing.
template <typename Value>
FailedCheck golden_file_check(CheckKind kind, const ToolRun& result, const GoldenValue<Value>& golden,
                              const SourcePosition& at) {
    // The expected and actual values are left to the caller, since their fields differ with the
    // kind of check.
    FailedCheck failed{.kind = kind, .at = at, .run_number = result.run_number, .golden_path = golden.path};
    failed.golden_failure_message = golden.failure_message;
    failed.golden_trouble = golden.trouble;
    return failed;
}

// Both check_after_run overloads end here and differ only in the replay check they pass. That one
// is moved into the record whether or not the condition holds.
void judge_after_run(const ToolRun& result, bool holds, std::string_view condition, const SourcePosition& at,
                     ReplayCheck repeated) {
    CaseRecord& record = CaseRecord::running();
    record.note_check(result.run_number, std::move(repeated));
    if (holds) {
        return;
    }
    FailedCheck failed{.kind = CheckKind::condition_after_run, .at = at, .run_number = result.run_number};
    failed.marker_or_condition = std::string(condition);
    record.fail_check(std::move(failed));
}

}  // namespace

// A golden file that gave no value leaves golden.value empty, which equals no exit code, so that
// case takes the failure path too.
void check_exit(const ToolRun& result, std::string_view key, const SourcePosition& at) {
    CaseRecord& record = CaseRecord::running();
    const GoldenValue<int> golden = expected_exit(record.settings().golden_dir(at), key);
    record.note_golden_file_read(golden.path);
    record.note_check(result.run_number, {.kind = ReplayCheck::Kind::exit_code, .file = golden.path});
    // A crash's status is no exit code: it never matches, whatever the golden file holds.
    if (!result.crash && golden.value == result.exit_code()) {
        return;
    }
    FailedCheck failed = golden_file_check(CheckKind::exit_code, result, golden, at);
    failed.key = std::string(key);
    failed.expected_exit_code = golden.value;
    failed.ending = {result.exit_code(), result.signalled, result.shell_reported_signal(), result.crash};
    // The exit code in the form of a text file: 3 becomes "3" and a newline.
    failed.actual = std::make_shared<const std::string>(std::to_string(result.exit_code()) + "\n");
    record.fail_check(std::move(failed));
}

void check_stdout(const ToolRun& result, std::string_view key, const SourcePosition& at) {
    CaseRecord& record = CaseRecord::running();
    // Not const, unlike in check_exit: a large expected output is moved out below, not copied.
    GoldenValue<std::string> golden = expected_stdout(record.settings().golden_dir(at), key);
    record.note_golden_file_read(golden.path);
    record.note_check(result.run_number, {.kind = ReplayCheck::Kind::standard_output, .file = golden.path});
    if (golden.value == result.standard_output.bytes()) {
        return;
    }
    std::shared_ptr<const std::string> expected;
    // After the move golden.value still counts as set but its text is gone. golden_file_check may
    // still be called with golden, as it reads only the path, the message and the trouble.
    if (golden.value) {
        expected = std::make_shared<const std::string>(std::move(*golden.value));
    }
    // Reported at once, the report is made from the run's own bytes: a large output is not copied.
    if (expected && !record.settings().failed_checks_wait()) {
        fail_equal_bytes(result.standard_output.shared(), std::move(expected), std::nullopt, at);
    }
    FailedCheck failed = golden_file_check(CheckKind::standard_output, result, golden, at);
    failed.expected_output = std::move(expected);
    // The run's own copy of the output, for the report and the file alike, kept after the run.
    failed.actual = result.standard_output.shared();
    record.fail_check(std::move(failed));
}

void check_stderr_contains(const ToolRun& result, std::string_view marker, std::string_view message,
                           const SourcePosition& at) {
    CaseRecord& record = CaseRecord::running();
    record.note_check(result.run_number,
                      {.kind = ReplayCheck::Kind::standard_error_marker, .text = std::string(marker)});
    // Decoded once, so that a failure shows the very text that was searched. An empty marker is
    // found in any text and so always holds.
    const std::string text = result.stderr_text();
    if (text.find(marker) != std::string::npos) {
        return;
    }
    FailedCheck failed{.kind = CheckKind::standard_error_marker, .at = at, .run_number = result.run_number};
    failed.marker_or_condition = std::string(marker);
    // Nothing is put between the two, so the message must bring its own separator: "stderr: " and
    // "oops" give "stderr: oops".
    failed.stated = std::string(message) + text;
    record.fail_check(std::move(failed));
}

void check_after_run(const ToolRun& result, bool holds, std::string_view condition, const SourcePosition& at) {
    judge_after_run(result, holds, condition, at,
                    {.kind = ReplayCheck::Kind::condition, .text = std::string(condition)});
}

// Goes by presence.present as the caller filled it in, without looking at the disk again. The path
// goes into the replay check only; the failure names the condition.
void check_after_run(const ToolRun& result, const PathPresence& presence, std::string_view condition,
                     const SourcePosition& at) {
    judge_after_run(result, presence.present, condition, at,
                    {.kind = ReplayCheck::Kind::path_exists, .file = presence.path, .text = std::string(condition)});
}

}  // namespace golden
