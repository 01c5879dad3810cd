// The checks of a case. A check that holds returns; one that fails writes its failure report and
// ends the case (fail_case), so a case has no error results to pass around.
//
// Positions. Each check takes the position it stands at from its call site, as the compiler
// reports it: with g++, a macro below is placed at the first character of its name, a plain call
// at its opening parenthesis (clang places a plain call at its first character and a macro at its
// closing parenthesis). Reports print source paths relative to the project root
// ("tests/golden_vell.cpp"), so callers pass nothing for the file. Where the position must not
// depend on the compiler, pass SourcePosition{"tests/golden_vell.cpp", line, column} explicitly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runner/source_position.h"

namespace golden {

// "assertion `left == right` failed[: {message}]\n  left: {left}\n right: {right}", where equality
// reports print integers in decimal and byte strings as "[79, 75, 10]" ("[]" when empty).
std::string equality_failure_message(std::string_view left, std::string_view right,
                                     std::optional<std::string_view> message);

[[noreturn]] void fail_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                             const SourcePosition& position);
[[noreturn]] void fail_equal_bytes(std::string_view left, std::string_view right,
                                   std::optional<std::string_view> message, const SourcePosition& position);
// The same for strings the report keeps while the test's output is kept: their byte lists are
// written where the report goes, as they are formatted, and never held whole.
[[noreturn]] void fail_equal_bytes(std::shared_ptr<const std::string> left, std::shared_ptr<const std::string> right,
                                   std::optional<std::string_view> message, const SourcePosition& position);
[[noreturn]] void fail_check(std::string_view message, const SourcePosition& position);

// Integers: exit codes and the like.
inline void check_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message = std::nullopt,
                        const SourcePosition& position = SourcePosition::here()) {
    if (left != right) {
        fail_equal(left, right, message, position);
    }
}

// Byte strings: a run's standard output against its golden file.
inline void check_equal(std::string_view left, std::string_view right,
                        std::optional<std::string_view> message = std::nullopt,
                        const SourcePosition& position = SourcePosition::here()) {
    if (left != right) {
        fail_equal_bytes(left, right, message, position);
    }
}

// A failure reports `message` alone.
inline void check_true(bool condition, std::string_view message,
                       const SourcePosition& position = SourcePosition::here()) {
    if (!condition) {
        fail_check(message, position);
    }
}

}  // namespace golden

// Reports "assertion failed: " and the condition's source text.
#define GOLDEN_CHECK(condition) ::golden::check_true(static_cast<bool>(condition), "assertion failed: " #condition)

// check_true positioned at the macro's name.
#define GOLDEN_CHECK_MSG(condition, message) ::golden::check_true(static_cast<bool>(condition), message)

// check_equal positioned at the macro's name; the message is optional.
#define GOLDEN_CHECK_EQ(left, right, ...) ::golden::check_equal(left, right __VA_OPT__(, __VA_ARGS__))
