// The text of a golden `.exitcode` file: accepted exactly when, between Unicode white space, it is
// an optional sign and decimal digits whose value fits 32 signed bits, and then read as that value;
// otherwise rejected with the first error met reading left to right.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "harness/golden_exit_code.h"

using namespace golden;
using namespace golden::fuzzing;

namespace {

bool is_unicode_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The suite reads the file as UTF-8 text first and fails the case on anything else.
    auto points = strict_code_points(text);
    if (!points) {
        return 0;
    }

    std::u32string core = *points;
    while (!core.empty() && is_unicode_white_space(core.front())) {
        core.erase(0, 1);
    }
    while (!core.empty() && is_unicode_white_space(core.back())) {
        core.pop_back();
    }

    const ParsedExitCode parsed = parse_exit_code_text(text);
    if (core.empty()) {
        FUZZ_CHECK(parsed.error == ParseIntErrorKind::Empty);
        return 0;
    }
    const bool negative = core.front() == U'-';
    std::u32string digits = core;
    if (digits.front() == U'+' || digits.front() == U'-') {
        digits.erase(0, 1);
    }
    // Read left to right: a non-digit is reported unless the digits before it already overflowed.
    std::size_t digit_count = 0;
    while (digit_count < digits.size() && digits[digit_count] >= U'0' && digits[digit_count] <= U'9') {
        ++digit_count;
    }
    std::u32string leading = digits.substr(0, digit_count);
    while (leading.size() > 1 && leading.front() == U'0') {
        leading.erase(0, 1);
    }
    std::int64_t magnitude = 0;
    const bool too_many_digits = leading.size() > 10;
    if (!too_many_digits) {
        for (const char32_t c : leading) {
            magnitude = magnitude * 10 + (c - U'0');
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (too_many_digits || value > INT32_MAX || value < INT32_MIN) {
        FUZZ_CHECK(parsed.error == (negative ? ParseIntErrorKind::NegOverflow : ParseIntErrorKind::PosOverflow));
        return 0;
    }
    if (digits.empty() || digit_count < digits.size()) {
        FUZZ_CHECK(parsed.error == ParseIntErrorKind::InvalidDigit);
        return 0;
    }
    FUZZ_CHECK(!parsed.error);
    FUZZ_CHECK(parsed.value == value);
    return 0;
}
