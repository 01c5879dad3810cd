#include "runner/decimal.h"

namespace golden {

std::string_view decimal_error_reason(DecimalError error) {
    switch (error) {
        case DecimalError::Empty:
            return "cannot parse integer from empty string";
        case DecimalError::InvalidDigit:
            return "invalid digit found in string";
        case DecimalError::PosOverflow:
            return "number too large to fit in target type";
    }
    return "invalid digit found in string";
}

std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text, std::uint64_t max) {
    if (text.empty()) {
        return DecimalError::Empty;
    }
    if (text.front() == '+') {
        text.remove_prefix(1);
        // A lone sign is no number, but it is not empty either.
        if (text.empty()) {
            return DecimalError::InvalidDigit;
        }
    }
    // Digits are read left to right and the first problem met is the one reported, so
    // "99999999999999999999x" is too large rather than an invalid digit.
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return DecimalError::InvalidDigit;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) {
            return DecimalError::PosOverflow;
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace golden
