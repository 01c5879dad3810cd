/*
 * Turns a failed operation into a failed case at the caller's position, with one fixed sentence
 * ahead of the error's own diagnostic; a status that holds success passes without effect.
 */
#include "tests/expected_success.h"

#include <string>

#include "runner/failure_report.h"

namespace golden {

namespace {

constexpr std::string_view kUnexpectedErrorText = "an operation expected to succeed returned an error";

}  // namespace

void fail_unexpectedly(std::string_view diagnostic, const SourcePosition& at) {
    fail_case(std::string(kUnexpectedErrorText) + ": " + std::string(diagnostic), at);
}

void succeeded(const platform::Status& status, const SourcePosition& at) {
    if (!status) {
        fail_unexpectedly(status.error().diagnostic(), at);
    }
}

}  // namespace golden
