#include "platform/json_string.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "platform/utf8.h"

namespace golden::platform {

namespace {

// What one byte becomes inside a JSON string, padded to eight bytes so that every byte can be
// written with one fixed-size copy; `length` bytes of it count.
struct EscapedByte {
    std::array<char, 8> bytes;
    std::size_t length;
};

constexpr std::array<EscapedByte, 256> kEscapedBytes = [] {
    std::array<EscapedByte, 256> table{};
    constexpr char kHex[] = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
        auto& escaped = table[byte];
        char short_escape = 0;
        switch (byte) {
            case '"':
                short_escape = '"';
                break;
            case '\\':
                short_escape = '\\';
                break;
            case '\b':
                short_escape = 'b';
                break;
            case '\t':
                short_escape = 't';
                break;
            case '\n':
                short_escape = 'n';
                break;
            case '\f':
                short_escape = 'f';
                break;
            case '\r':
                short_escape = 'r';
                break;
            default:
                break;
        }
        if (short_escape != 0) {
            escaped = {{'\\', short_escape}, 2};
        } else if (byte < 0x20 || byte == 0x7F) {
            escaped = {{'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]}, 6};
        } else {
            escaped = {{static_cast<char>(byte)}, 1};
        }
    }
    return table;
}();

const EscapedByte& escaped(char c) { return kEscapedBytes[static_cast<unsigned char>(c)]; }

// Measures first and then writes into the sized buffer, one table copy per byte without a branch:
// captured output can be megabytes with an escape every few bytes.
void append_escaped_utf8(std::string& out, std::string_view text) {
    std::size_t length = 0;
    for (const char c : text) {
        length += escaped(c).length;
    }
    const std::size_t start = out.size();
    constexpr std::size_t kSlack = sizeof(EscapedByte::bytes);
    out.resize(start + length + kSlack);
    char* to = out.data() + start;
    for (const char c : text) {
        const auto& piece = escaped(c);
        std::memcpy(to, piece.bytes.data(), kSlack);
        to += piece.length;
    }
    out.resize(start + length);
}

}  // namespace

std::string json_escape(std::string_view text) {
    std::string out;
    append_json_escaped(out, text);
    return out;
}

void append_json_escaped(std::string& out, std::string_view text) {
    if (is_valid_utf8(text)) {
        append_escaped_utf8(out, text);
    } else {
        append_escaped_utf8(out, decode_utf8_lossy(text));
    }
}

Status write_json_escaped(std::string_view text, const std::function<Status(std::string_view)>& write) {
    constexpr std::size_t kSliceSize = 64 * 1024;
    std::string escaped;
    return write_utf8_lossy(text, [&](std::string_view piece) -> Status {
        for (std::size_t at = 0; at < piece.size(); at += kSliceSize) {
            escaped.clear();
            append_escaped_utf8(escaped, piece.substr(at, kSliceSize));
            GOLDEN_TRY(write(escaped));
        }
        return {};
    });
}

}  // namespace golden::platform
