// The text of a golden `.exitcode` file: one decimal integer that fits 32 signed bits, with any
// Unicode white space around it. Kept apart from the suite so that it can be exercised on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/utf8.h"

namespace golden {

// Unicode White_Space: the blanks, tabs and line ends of every script.
inline bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

inline std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const platform::Utf8Sequence first = platform::decode_utf8_sequence(text, 0);
        if (!is_white_space(first.code_point)) {
            break;
        }
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (!is_white_space(platform::decode_utf8_sequence(text, start).code_point)) {
            break;
        }
        text.remove_suffix(text.size() - start);
    }
    return text;
}

enum class ParseIntErrorKind { Empty, InvalidDigit, PosOverflow, NegOverflow };

struct ParsedExitCode {
    std::int32_t value = 0;
    std::optional<ParseIntErrorKind> error;
};

// A decimal integer with an optional leading "+" or "-" that fits 32 signed bits.
inline ParsedExitCode parse_exit_code(std::string_view text) {
    if (text.empty()) {
        return {0, ParseIntErrorKind::Empty};
    }
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-') {
        text.remove_prefix(1);
        if (text.empty()) {
            return {0, ParseIntErrorKind::InvalidDigit};
        }
    }
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return {0, ParseIntErrorKind::InvalidDigit};
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            return {0, negative ? ParseIntErrorKind::NegOverflow : ParseIntErrorKind::PosOverflow};
        }
    }
    return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), std::nullopt};
}

// The number in a file's text, which must be valid UTF-8.
inline ParsedExitCode parse_exit_code_text(std::string_view text) { return parse_exit_code(trim_white_space(text)); }

}  // namespace golden
