// A failed check on a tool run, as a value: the check records it in the case record, and what is
// shown of it is made from it where it is shown: the hint (failure_hint.h), update mode and the
// saved actual values (update_mode.h), and the check's specified report (below).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/crash.h"
#include "runner/source_position.h"

namespace golden {

enum class CheckKind { exit_code, standard_output, standard_error_marker, condition_after_run };

// How the tool's run ended, as far as an exit code check judges it.
struct RunEnding {
    int exit_code = 0;
    bool signalled = false;
    std::optional<int> shell_reported_signal = {};  // bash's 128 plus the signal's number, in a shell line
    std::optional<platform::Crash> crash = {};      // the signal or NTSTATUS error that ended the tool
};

struct FailedCheck {
    CheckKind kind = CheckKind::condition_after_run;
    SourcePosition at = {};
    std::size_t run_number = 0;  // in the case record, from 1
    // The exit code and output checks: the golden file and what it holds; without a value, the
    // report's message instead and the few words on the file the hint gives.
    std::string key = {};
    std::filesystem::path golden_path = {};
    std::optional<int> expected_exit_code = {};
    // Shared, as `actual` is: a golden file can be as large as an output.
    std::shared_ptr<const std::string> expected_output = {};
    std::string golden_failure_message = {};
    std::string golden_trouble = {};
    RunEnding ending = {};
    // What the golden file would hold to make the check pass: the exit code's line or the output,
    // one copy shared by the report, the hint, update mode and the saved value.
    std::shared_ptr<const std::string> actual = {};
    // The standard error check: the marker looked for, and the report's text (the case's message,
    // then the decoded standard error); the condition check: the condition's source text.
    std::string marker_or_condition = {};
    std::string stated = {};

    bool has_golden_value() const { return expected_exit_code.has_value() || expected_output != nullptr; }
};

// A golden file that would make the check pass, with what the accept command calls it.
struct GoldenFix {
    std::filesystem::path path;
    std::shared_ptr<const std::string> bytes;
    std::string what;  // "the new exit code", "the actual output", "the output in tests/golden/vell/x.stdout"
};

// What update mode may write for the check, and what a saved actual value holds; nothing for a
// check that no golden file records, or a tool ended by a signal, whose status is no exit code.
std::optional<GoldenFix> golden_fix(const FailedCheck& failed);

// Said in update mode instead of writing, for an exit code check whose tool was ended by a signal.
std::optional<std::string> not_updating_text(const FailedCheck& failed);

// The check's specified report; ends the case.
[[noreturn]] void report_failed_check(const FailedCheck& failed);

}  // namespace golden
