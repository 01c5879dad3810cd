// What the fuzz targets share: a check that stops the run on a broken property, and a strict
// UTF-8 decoder written independently of the one under test, used as the reference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace golden::fuzzing {

// libFuzzer treats an abort as a finding and saves the input that caused it.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

// The code points of `bytes` when they are well-formed UTF-8 (shortest form, no surrogates,
// nothing above U+10FFFF); nullopt otherwise.
inline std::optional<std::u32string> strict_code_points(std::string_view bytes) {
    std::u32string points;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[at]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (bytes.size() - at < length) {
            return std::nullopt;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes[at + i]);
            if ((byte & 0xC0) != 0x80) {
                return std::nullopt;
            }
            value = (value << 6) | (byte & 0x3F);
        }
        constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kSmallestOfLength[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
            return std::nullopt;
        }
        points += value;
        at += length;
    }
    return points;
}

inline constexpr char32_t kReplacement = 0xFFFD;

// Whether `prefix` can be completed to one well-formed sequence. The range limits that rule out
// overlong forms, surrogates and values above U+10FFFF bear on the first continuation byte only,
// so completing with the lowest or the highest continuation byte finds a completion if any exists.
inline bool can_start_sequence(std::string_view prefix) {
    for (std::size_t length = prefix.size() + 1; length <= 4; ++length) {
        for (const char filler : {'\x80', '\xBF'}) {
            std::string completed(prefix);
            completed.append(length - prefix.size(), filler);
            if (const auto points = strict_code_points(completed); points && points->size() == 1) {
                return true;
            }
        }
    }
    return false;
}

// The reference lossy decoding: each well-formed sequence kept, each maximal prefix of one that is
// cut short (or a lone byte that starts none) replaced by one U+FFFD.
inline std::u32string reference_lossy_code_points(std::string_view bytes) {
    std::u32string points;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t taken = 0;
        for (std::size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
            if (const auto one = strict_code_points(bytes.substr(at, length)); one && one->size() == 1) {
                points += one->front();
                taken = length;
                break;
            }
        }
        if (taken == 0) {
            taken = 1;
            while (taken < 3 && at + taken < bytes.size() && can_start_sequence(bytes.substr(at, taken + 1))) {
                ++taken;
            }
            points += kReplacement;
        }
        at += taken;
    }
    return points;
}

inline std::string utf8_of(char32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// Whether XML 1.0 can carry the character at all (as text, in CDATA or in an attribute).
inline bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace golden::fuzzing
