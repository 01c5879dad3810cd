// Decimal numbers in option values and environment variables: one optional leading "+", then
// decimal digits and nothing else.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace golden {

enum class DecimalError { Empty, InvalidDigit, PosOverflow };

// "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type"
std::string_view decimal_error_reason(DecimalError error);

// Parses a value no larger than `max` (the target type's largest value).
std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text, std::uint64_t max = UINT64_MAX);

}  // namespace golden
