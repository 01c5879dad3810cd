#include "platform/utf8.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append_utf16(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    // Repairing first leaves only well-formed sequences for the decoder below.
    const std::string text = is_valid_utf8(utf8) ? std::string(utf8) : decode_utf8_lossy(utf8);
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        append_utf16(out, c);
        i += length;
    }
    return out;
}

std::string narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const wchar_t unit = utf16[i];
        if (is_high_surrogate(unit) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1])) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            append_utf8(out, c);
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, static_cast<char32_t>(unit));
        }
    }
    return out;
}

bool is_valid_utf16(std::wstring_view utf16) {
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        if (is_high_surrogate(utf16[i]) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1])) {
            ++i;
        } else if (is_high_surrogate(utf16[i]) || is_low_surrogate(utf16[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace golden::platform
