// json_escape: the result between double quotes is one JSON string (RFC 8259) for any bytes, and
// reading it back gives the lossy decoding of the input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/json_string.h"

using namespace golden;
using namespace golden::fuzzing;

namespace {

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

// The code points a JSON reader takes from a string body, or nullopt when the body is not one.
std::optional<std::u32string> read_json_string_body(std::string_view body) {
    const auto points = strict_code_points(body);
    if (!points) {
        return std::nullopt;
    }
    std::u32string text;
    for (std::size_t i = 0; i < points->size(); ++i) {
        const char32_t c = (*points)[i];
        if (c == U'"' || c < 0x20) {
            return std::nullopt;
        }
        if (c != U'\\') {
            text += c;
            continue;
        }
        if (++i == points->size()) {
            return std::nullopt;
        }
        switch ((*points)[i]) {
            case U'"':
                text += U'"';
                break;
            case U'\\':
                text += U'\\';
                break;
            case U'/':
                text += U'/';
                break;
            case U'b':
                text += U'\b';
                break;
            case U'f':
                text += U'\f';
                break;
            case U'n':
                text += U'\n';
                break;
            case U'r':
                text += U'\r';
                break;
            case U't':
                text += U'\t';
                break;
            case U'u': {
                if (points->size() - i < 5) {
                    return std::nullopt;
                }
                char32_t value = 0;
                for (std::size_t k = 1; k <= 4; ++k) {
                    const char32_t digit_point = (*points)[i + k];
                    const auto digit = digit_point < 0x80 ? hex_digit(static_cast<char>(digit_point)) : std::nullopt;
                    if (!digit) {
                        return std::nullopt;
                    }
                    value = value * 16 + *digit;
                }
                // Our escapes are for control characters only; a surrogate escape would need a pair.
                if (value >= 0xD800 && value <= 0xDFFF) {
                    return std::nullopt;
                }
                text += value;
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string escaped = platform::json_escape(bytes);
    const auto read_back = read_json_string_body(escaped);
    FUZZ_CHECK(read_back.has_value());
    FUZZ_CHECK(*read_back == reference_lossy_code_points(bytes));
    // Only the control bytes, the quote and the backslash change: printable valid text stays as is.
    if (strict_code_points(bytes) && bytes.find_first_of(std::string_view("\"\\\x7F", 3)) == std::string_view::npos) {
        bool has_control = false;
        for (const char c : bytes) {
            has_control = has_control || static_cast<unsigned char>(c) < 0x20;
        }
        FUZZ_CHECK(has_control || escaped == bytes);
    }
    return 0;
}
