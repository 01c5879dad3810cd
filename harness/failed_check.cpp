/*
 * Derives from one failed check what is written or said for it: the golden file that would make it
 * pass, the sentence used when there is no exit code to record, and the report that ends the case.
 * golden_fix and not_updating_text share one test for a run without an exit code, so a check that
 * gets the sentence gets no fix. The condition and standard error checks get neither, as no golden
 * file records them.
 */
#include "harness/failed_check.h"

#include <memory>
#include <string>

#include "harness/project_paths.h"
#include "runner/checks.h"
#include "runner/failure_report.h"

namespace golden {

namespace {

bool golden_file_check(const FailedCheck& failed) {
    return failed.kind == CheckKind::exit_code || failed.kind == CheckKind::standard_output;
}

// -1 would read as an exit code, and every later crash would pass; so would bash's 128 plus the
// signal's number for a tool that crashed in a shell line, and a Windows crash's NTSTATUS code.
bool ended_without_exit_code(const FailedCheck& failed) {
    return failed.kind == CheckKind::exit_code && (failed.ending.signalled || failed.ending.crash.has_value() ||
                                                   failed.ending.shell_reported_signal.has_value());
}

std::string fix_name(const FailedCheck& failed) {
    const bool exit_code = failed.kind == CheckKind::exit_code;
    // A file that already holds a value is not named here; one without a value is, as "the exit
    // code in " and its path.
    if (failed.has_golden_value()) {
        return exit_code ? "the new exit code" : "the actual output";
    }
    return (exit_code ? "the exit code in " : "the output in ") + hint_path(failed.golden_path);
}

}  // namespace

std::optional<GoldenFix> golden_fix(const FailedCheck& failed) {
    if (!golden_file_check(failed) || ended_without_exit_code(failed)) {
        return std::nullopt;
    }
    return GoldenFix{failed.golden_path, failed.actual, fix_name(failed)};
}

std::optional<std::string> not_updating_text(const FailedCheck& failed) {
    if (!ended_without_exit_code(failed)) {
        return std::nullopt;
    }
    const std::string start = "not updating " + display_text(failed.golden_path) + ": ";
    // The crash goes first, since it says more than the bare signal. The last text needs no test
    // of its own: with no crash and no signal, only shell_reported_signal can have passed the test
    // above, so its value is there.
    if (failed.ending.crash) {
        return start + "the tool " + failed.ending.crash->predicate() + ", not an exit code\n";
    }
    if (failed.ending.signalled) {
        return start + "the tool was ended by a signal, not an exit code\n";
    }
    return start + "bash exited with " + std::to_string(failed.ending.exit_code) +
           ", its status for a command ended by signal " + std::to_string(*failed.ending.shell_reported_signal) +
           ", not an exit code\n";
}

void report_failed_check(const FailedCheck& failed) {
    switch (failed.kind) {
        case CheckKind::exit_code:
            // Without a value from the golden file there is nothing to compare, and the switch is
            // left for the message stored in golden_failure_message.
            if (failed.expected_exit_code) {
                fail_equal(failed.ending.exit_code, *failed.expected_exit_code, "exit code mismatch for " + failed.key,
                           failed.at);
            }
            break;
        case CheckKind::standard_output:
            if (failed.expected_output) {
                fail_equal_bytes(failed.actual, failed.expected_output, std::nullopt, failed.at);
            }
            break;
        case CheckKind::standard_error_marker:
            fail_check(failed.stated, failed.at);
        case CheckKind::condition_after_run:
            fail_check("assertion failed: " + failed.marker_or_condition, failed.at);
    }
    fail_case(failed.golden_failure_message, failed.at);
}

}  // namespace golden
