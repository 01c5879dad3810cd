// The bound on what one tool run may write, set by GOLDEN_OUTPUT_LIMIT: a number of bytes of
// standard output and standard error together. Kept apart from the suite so that it can be
// exercised on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace golden {

// Far beyond what any vell command writes, and small enough that a tool writing without end is
// stopped before it takes the machine's memory.
inline constexpr std::uint64_t kDefaultToolOutputLimit = std::uint64_t{256} << 20;

// 1 TiB: no run's output is kept in memory anywhere near it.
inline constexpr std::uint64_t kLargestToolOutputLimit = std::uint64_t{1} << 40;

// Decimal digits and nothing else: no sign, no blanks, no unit. The value must be above 0 and at
// most the largest. Anything else has no value.
inline std::optional<std::uint64_t> parse_tool_output_limit(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t first_significant = text.find_first_not_of('0');
    if (first_significant == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view significant = text.substr(first_significant);
    if (significant.size() > 13) {  // beyond the largest, and beyond what the sum below can hold
        return std::nullopt;
    }
    std::uint64_t bytes = 0;
    for (const char digit : significant) {
        bytes = bytes * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (bytes > kLargestToolOutputLimit) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace golden
