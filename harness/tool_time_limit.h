// The time limit on one tool run, set by GOLDEN_TOOL_TIMEOUT: a number of seconds, whole or with
// decimals ("30", "0.5"). Kept apart from the suite so that it can be exercised on its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace golden {

// About 31 years: far beyond any run, and small enough that no clock arithmetic overflows.
inline constexpr std::uint64_t kLongestToolTimeoutSeconds = 1'000'000'000;

// Decimal digits, optionally followed by a point and more digits; nothing else, no sign, no
// blanks. The value must be above 0 and at most the longest; a fraction of a millisecond counts
// as a whole one. Anything else has no value.
inline std::optional<std::chrono::milliseconds> parse_tool_timeout(std::string_view text) {
    constexpr std::string_view kDigits = "0123456789";
    const auto is_number = [kDigits](std::string_view part) {
        return !part.empty() && part.find_first_not_of(kDigits) == std::string_view::npos;
    };
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!is_number(whole) || (point != std::string_view::npos && !is_number(fraction))) {
        return std::nullopt;
    }
    const std::size_t first_significant = whole.find_first_not_of('0');
    const std::string_view significant =
        first_significant == std::string_view::npos ? std::string_view() : whole.substr(first_significant);
    if (significant.size() > 10) {  // beyond the longest, and beyond what the sums below can hold
        return std::nullopt;
    }
    std::uint64_t milliseconds = 0;
    for (const char digit : significant) {
        milliseconds = milliseconds * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    milliseconds *= 1000;
    std::uint64_t place = 100;
    for (std::size_t i = 0; i < fraction.size() && i < 3; ++i, place /= 10) {
        milliseconds += place * static_cast<std::uint64_t>(fraction[i] - '0');
    }
    if (fraction.size() > 3 && fraction.substr(3).find_first_not_of('0') != std::string_view::npos) {
        ++milliseconds;
    }
    if (milliseconds == 0 || milliseconds > kLongestToolTimeoutSeconds * 1000) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
}

}  // namespace golden
