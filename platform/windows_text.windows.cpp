/*
 * Converts between UTF-8 and UTF-16, putting U+FFFD in place of malformed input rather than
 * failing, and checks UTF-16 for unpaired surrogates. UTF-8 sequences are read and written through
 * utf8.h, while surrogate pairs are split and joined here.
 */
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
        // The 20 bits left are split ten and ten: U+1F600 becomes 0xF600, which gives D83D and
        // DE00.
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    std::wstring out;
    // Enough for every input, since no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        // Each maximal invalid subpart reads as one U+FFFD, as decode_utf8_lossy replaces it.
        const Utf8Sequence sequence = decode_utf8_sequence(utf8, at);
        append_utf16(out, sequence.code_point);
        at += sequence.length;
    }
    return out;
}

std::string narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const wchar_t unit = utf16[i];
        // The bounds test comes before the read of the next unit, so a high surrogate at the very
        // end counts as unpaired.
        if (is_high_surrogate(unit) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1])) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            append_utf8(out, c);
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            // Only this unit is replaced; D800 followed by 0041 gives U+FFFD and then "A".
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
