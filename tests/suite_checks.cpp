/*
 * Judges a finished run by its golden exit code and by markers in its standard error, reporting at
 * the position of the case's call.
 */
#include "tests/suite_checks.h"

#include <string>

#include "runner/checks.h"
#include "tests/golden_expectations.h"
#include "tests/golden_file_update.h"

namespace golden {

void check_exit(const ToolRun& result, std::string_view key, const SourcePosition& at) {
    update_exit_golden(result, key);
    // Read after the update step, so that a file just rewritten supplies the value compared below.
    const int expected = expected_exit(key, at);
    if (result.exit_code() != expected) {
        hint_exit_mismatch(result, key, expected);
    }
    check_equal(result.exit_code(), expected, "exit code mismatch for " + std::string(key), at);
}

void check_stderr_contains(const ToolRun& result, std::string_view marker, std::string_view message,
                           const SourcePosition& at) {
    // Decoded once, for both the search and the failure message, so the report shows the very text
    // that was searched.
    const std::string text = result.stderr_text();
    check_true(text.find(marker) != std::string::npos, std::string(message) + text, at);
}

}  // namespace golden
