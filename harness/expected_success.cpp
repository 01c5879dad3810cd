/*
 * Turns a failed operation's diagnostic into one fixed sentence and ends the case with it; a
 * successful status has no effect, and the position handed on is the caller's, so the report
 * points at the case's own line.
 */
#include "harness/expected_success.h"

#include <string>

#include "runner/failure_report.h"

namespace golden {

namespace {

constexpr std::string_view kUnexpectedErrorText = "an operation expected to succeed returned an error";

}  // namespace

std::string unexpected_error_text(std::string_view diagnostic) {
    return std::string(kUnexpectedErrorText) + ": " + std::string(diagnostic);
}

void fail_unexpectedly(std::string_view diagnostic, const SourcePosition& at) {
    fail_case(unexpected_error_text(diagnostic), at);
}

void succeeded(const platform::Status& status, const SourcePosition& at) {
    if (!status) {
        fail_unexpectedly(status.error().diagnostic(), at);
    }
}

}  // namespace golden
