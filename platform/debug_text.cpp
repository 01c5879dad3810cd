/*
 * Builds the quoted form in one pass over the bytes: short escapes first, then the other control
 * characters as hexadecimal code points, and the rest copied unchanged, including bytes that are
 * not valid UTF-8.
 */
#include "platform/debug_text.h"

#include <array>
#include <cstdio>

namespace golden::platform {

std::string debug_quoted(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then never equal
        // 0xc2.
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '\\':
                quoted += "\\\\";
                continue;
            case '"':
                quoted += "\\\"";
                continue;
            case '\t':
                quoted += "\\t";
                continue;
            case '\r':
                quoted += "\\r";
                continue;
            case '\n':
                quoted += "\\n";
                continue;
            case '\0':
                quoted += "\\0";
                continue;
            default:
                break;
        }
        // One above the largest byte, so it cannot be mistaken for a control character.
        unsigned control = 0x100;  // none
        if (byte < 0x20 || byte == 0x7f) {
            control = byte;
        } else if (byte == 0xc2 && i + 1 < text.size()) {
            // U+0080 to U+009F, the second block of control characters, in UTF-8.
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) {
                control = next;
                ++i;
            }
        }
        if (control == 0x100) {
            quoted += static_cast<char>(byte);
            continue;
        }
        std::array<char, 16> escape{};
        std::snprintf(escape.data(), escape.size(), "\\u{%x}", control);
        quoted += escape.data();
    }
    return quoted + "\"";
}

}  // namespace golden::platform
