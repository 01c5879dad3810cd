// Test helper for expected failure reports: the position of a check as the compiler the tests are
// built with reports it, so that the same expectation holds under g++ and clang.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "runner/source_position.h"

namespace golden::testing_support {

// The position of a check called by `source`, the source text from the call's first character on
// (the callee as written, qualified or not, then its arguments), where that character stands at
// `line` and `column` of `file`. A callee in capitals is a macro, and checks among its arguments
// take its position. g++ places a function call at its opening parenthesis and a macro at its
// name; clang places a function call at its first character and a macro at its closing
// parenthesis, found here passing over string and character literals. {file, 0, 0} when `source`
// holds no call.
inline SourcePosition compiled_call_position(std::string_view file, unsigned line, unsigned column,
                                             std::string_view source) {
    const std::size_t parenthesis_at = source.find('(');
    if (parenthesis_at == std::string_view::npos) {
        return {file, 0, 0};
    }
    const std::string_view callee = source.substr(0, parenthesis_at);
    const bool is_macro =
        std::ranges::none_of(callee, [](char character) { return character >= 'a' && character <= 'z'; });
#if defined(__clang__)
    if (!is_macro) {
        return {file, line, column};
    }
    int depth = 0;
    char quote = 0;
    std::size_t line_start = 0;
    for (std::size_t at = parenthesis_at; at < source.size(); ++at) {
        const char character = source[at];
        if (character == '\n') {
            ++line;
            line_start = at + 1;
        } else if (quote != 0) {
            if (character == '\\') {
                ++at;
            } else if (character == quote) {
                quote = 0;
            }
        } else if (character == '"' || character == '\'') {
            quote = character;
        } else if (character == '(') {
            ++depth;
        } else if (character == ')' && --depth == 0) {
            const std::size_t offset = at - line_start;
            return {file, line, static_cast<unsigned>(line_start == 0 ? column + offset : offset + 1)};
        }
    }
    return {file, 0, 0};
#else
    return {file, line, is_macro ? column : column + static_cast<unsigned>(parenthesis_at)};
#endif
}

}  // namespace golden::testing_support
