// Operations a case relies on but does not judge (making a temporary home, reading a golden
// file's number): when one fails, the case ends with the report for an operation that was
// expected to succeed, at the position of the case's own call.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"
#include "runner/source_position.h"

namespace golden {

// "an operation expected to succeed returned an error: {diagnostic}"
std::string unexpected_error_text(std::string_view diagnostic);

// Ends the case with that text.
[[noreturn]] void fail_unexpectedly(std::string_view diagnostic, const SourcePosition& at);

template <typename T>
T succeeded(platform::Result<T> result, const SourcePosition& at = SourcePosition::here()) {
    if (!result) {
        fail_unexpectedly(result.error().diagnostic(), at);
    }
    return std::move(result).value();
}

void succeeded(const platform::Status& status, const SourcePosition& at = SourcePosition::here());

}  // namespace golden
