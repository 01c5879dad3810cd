#include "runner/checks.h"

#include <array>
#include <cstring>

#include "runner/failure_report.h"

namespace golden {

namespace {

// ", {decimal}" for every byte value, padded to eight bytes so that each item is one fixed-size copy.
struct ByteItem {
    char text[8];
    std::size_t size;
};

constexpr std::array<ByteItem, 256> kByteItems = [] {
    std::array<ByteItem, 256> items{};
    for (unsigned value = 0; value < 256; ++value) {
        ByteItem& item = items[value];
        item.text[0] = ',';
        item.text[1] = ' ';
        std::size_t size = 2;
        if (value >= 100) {
            item.text[size++] = static_cast<char>('0' + value / 100);
        }
        if (value >= 10) {
            item.text[size++] = static_cast<char>('0' + value / 10 % 10);
        }
        item.text[size++] = static_cast<char>('0' + value % 10);
        item.size = size;
    }
    return items;
}();

std::size_t byte_list_size(std::string_view bytes) {
    std::size_t size = 2;
    for (const char byte : bytes) {
        size += kByteItems[static_cast<unsigned char>(byte)].size;
    }
    // The first item goes without its separator.
    return bytes.empty() ? size : size - 2;
}

// Formats through a small block on the stack, appended to the text as it fills: a whole output's
// list is several times its size, and the text has room made for it already.
void append_byte_list(std::string& text, std::string_view bytes) {
    constexpr std::size_t kBlockSize = 4096;
    char block[kBlockSize];
    std::size_t used = 0;
    block[used++] = '[';
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Leaves room for a whole padded item and the closing bracket.
        if (used + sizeof(ByteItem::text) >= kBlockSize) {
            text.append(block, used);
            used = 0;
        }
        const ByteItem& item = kByteItems[static_cast<unsigned char>(bytes[index])];
        // The first item goes without its separator.
        const std::size_t skip = index == 0 ? 2 : 0;
        std::memcpy(block + used, item.text + skip, sizeof(item.text) - skip);
        used += item.size - skip;
    }
    block[used++] = ']';
    text.append(block, used);
}

constexpr std::string_view kEqualityFailed = "assertion `left == right` failed";
constexpr std::string_view kLeftLabel = "\n  left: ";
constexpr std::string_view kRightLabel = "\n right: ";

std::size_t message_suffix_size(std::optional<std::string_view> message) { return message ? 2 + message->size() : 0; }

void append_equality_head(std::string& text, std::optional<std::string_view> message) {
    text += kEqualityFailed;
    if (message) {
        text += ": ";
        text += *message;
    }
}

}  // namespace

std::string equality_failure_message(std::string_view left, std::string_view right,
                                     std::optional<std::string_view> message) {
    std::string text;
    text.reserve(kEqualityFailed.size() + message_suffix_size(message) + kLeftLabel.size() + left.size() +
                 kRightLabel.size() + right.size());
    append_equality_head(text, message);
    text += kLeftLabel;
    text += left;
    text += kRightLabel;
    text += right;
    return text;
}

void fail_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                const SourcePosition& position) {
    fail_case(equality_failure_message(std::to_string(left), std::to_string(right), message), position);
}

void fail_equal_bytes(std::string_view left, std::string_view right, std::optional<std::string_view> message,
                      const SourcePosition& position) {
    const std::size_t size = kEqualityFailed.size() + message_suffix_size(message) + kLeftLabel.size() +
                             byte_list_size(left) + kRightLabel.size() + byte_list_size(right);
    fail_case(MessageWriter{size,
                            [&](std::string& text) {
                                append_equality_head(text, message);
                                text += kLeftLabel;
                                append_byte_list(text, left);
                                text += kRightLabel;
                                append_byte_list(text, right);
                            }},
              position);
}

void fail_check(std::string_view message, const SourcePosition& position) { fail_case(message, position); }

}  // namespace golden
