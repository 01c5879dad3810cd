/*
 * Checks parse_decimal against a table of inputs, limits and expected results, and
 * decimal_error_reason against its exact texts.
 */
#include "runner/decimal.h"

#include <gtest/gtest.h>

namespace golden {
namespace {

struct DecimalCase {
    const char* text;
    std::uint64_t max;
    // Holds either the parsed value or the error; rows spell out std::uint64_t{...} because a
    // plain int would narrow and not convert to the variant.
    std::variant<std::uint64_t, DecimalError> expected;
};

// The 255 and 256 rows pin the limit check: at the last digit value is 25, which passes against
// (255 - 5) / 10 = 25 but exceeds (255 - 6) / 10 = 24.
TEST(ParseDecimal, AcceptsDigitsWithOneOptionalPlusAndReportsTheReason) {
    const DecimalCase cases[] = {
        {"0", UINT64_MAX, std::uint64_t{0}},
        {"+4", UINT64_MAX, std::uint64_t{4}},
        {"007", UINT64_MAX, std::uint64_t{7}},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, DecimalError::PosOverflow},
        {"99999999999999999999999", UINT64_MAX, DecimalError::PosOverflow},
        {"99999999999999999999x", UINT64_MAX, DecimalError::PosOverflow},
        {"9x9999999999999999999999", UINT64_MAX, DecimalError::InvalidDigit},
        {"255", 255, std::uint64_t{255}},
        {"256", 255, DecimalError::PosOverflow},
        {"", UINT64_MAX, DecimalError::Empty},
        {"+", UINT64_MAX, DecimalError::InvalidDigit},
        {"-", UINT64_MAX, DecimalError::InvalidDigit},
        {"-1", UINT64_MAX, DecimalError::InvalidDigit},
        {"++1", UINT64_MAX, DecimalError::InvalidDigit},
        {" 4", UINT64_MAX, DecimalError::InvalidDigit},
        {"4 ", UINT64_MAX, DecimalError::InvalidDigit},
        {"0x10", UINT64_MAX, DecimalError::InvalidDigit},
        {"\xc3\xa9", UINT64_MAX, DecimalError::InvalidDigit},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the remaining rows run after a mismatch, and the quotes make blanks in
        // inputs such as "4 " visible.
        EXPECT_EQ(parse_decimal(c.text, c.max), c.expected) << "'" << c.text << "'";
    }
}

TEST(ParseDecimal, ReasonTexts) {
    EXPECT_EQ(decimal_error_reason(DecimalError::Empty), "cannot parse integer from empty string");
    EXPECT_EQ(decimal_error_reason(DecimalError::InvalidDigit), "invalid digit found in string");
    EXPECT_EQ(decimal_error_reason(DecimalError::PosOverflow), "number too large to fit in target type");
}

}  // namespace
}  // namespace golden
