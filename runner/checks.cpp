/*
 * Turns a failed comparison into its report text and hands that text to fail_case. Integers get a
 * message built whole in memory, while byte strings get a text source that states its exact size
 * up front and formats both lists anew on every write. Size and written bytes both come from one
 * table of preformatted items, which is what keeps them in agreement. Writing goes through a local
 * block buffer, so the last partial block leaves only with the closing flush.
 */
#include "runner/checks.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "runner/failure_report.h"

namespace golden {

namespace {

// ", {decimal}" for every byte value, padded to eight bytes so that each item is one fixed-size copy.
struct ByteItem {
    char text[8];
    std::size_t size;
};

// Built at compile time. Value 7 gives ", 7" with size 3 and 255 gives ", 255" with size 5; the
// zero bytes after the text are padding that size leaves out.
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
        // Testing the value, not the digit, keeps inner zeros: 105 gives 1, then 10 % 10 = 0, then
        // 5.
        if (value >= 10) {
            item.text[size++] = static_cast<char>('0' + value / 10 % 10);
        }
        item.text[size++] = static_cast<char>('0' + value % 10);
        item.size = size;
    }
    return items;
}();

// Starts from the two brackets. For the bytes 73 and 68 that is 2 + 4 + 4 - 2 = 8, the length of
// "[73, 68]"; an empty string gives 2.
std::size_t byte_list_size(std::string_view bytes) {
    std::size_t size = 2;
    for (const char byte : bytes) {
        // Without the cast, bytes from 128 up would be negative indexes where char is signed.
        size += kByteItems[static_cast<unsigned char>(byte)].size;
    }
    // The first item goes without its separator.
    return bytes.empty() ? size : size - 2;
}

constexpr std::string_view kEqualityFailed = "assertion `left == right` failed";
constexpr std::string_view kLeftLabel = "\n  left: ";
constexpr std::string_view kRightLabel = "\n right: ";

// A message that is present but empty still counts 2, because append_equality_head writes the ": "
// for it too.
std::size_t message_suffix_size(std::optional<std::string_view> message) { return message ? 2 + message->size() : 0; }

void append_equality_head(std::string& text, std::optional<std::string_view> message) {
    text += kEqualityFailed;
    if (message) {
        text += ": ";
        text += *message;
    }
}

// Gathers the pieces of a text into blocks of kBlockSize bytes and hands each full block on.
class BlockWriter {
public:
    explicit BlockWriter(const PieceWrite& write) : write_(write), block_(kBlockSize) {}

    platform::Status put(std::string_view text) {
        // used_ never exceeds kBlockSize, so the subtraction cannot wrap.
        if (kBlockSize - used_ < text.size()) {
            GOLDEN_TRY(flush());
        }
        // The block is empty by now, flushed above if it held anything, so writing past it keeps
        // the pieces in order.
        if (text.size() >= kBlockSize) {
            return write_(text);
        }
        std::memcpy(block_.data() + used_, text.data(), text.size());
        used_ += text.size();
        return {};
    }

    // "[73, 68]": a whole output's list is several times its size, so it is formatted a block at a
    // time and never held whole.
    platform::Status put_byte_list(std::string_view bytes) {
        GOLDEN_TRY(put("["));
        for (std::size_t index = 0; index < bytes.size(); ++index) {
            // Leaves room for a whole padded item.
            if (used_ + sizeof(ByteItem::text) > kBlockSize) {
                GOLDEN_TRY(flush());
            }
            const ByteItem& item = kByteItems[static_cast<unsigned char>(bytes[index])];
            // The first item goes without its separator.
            const std::size_t skip = index == 0 ? 2 : 0;
            // Copies the padding as well but advances only by the real size, so the next piece
            // overwrites it. A leading 73 copies six bytes and advances by two.
            std::memcpy(block_.data() + used_, item.text + skip, sizeof(item.text) - skip);
            used_ += item.size - skip;
        }
        return put("]");
    }

    platform::Status flush() {
        if (used_ == 0) {
            return {};
        }
        // The count is reset before the write, so a failed write does not leave the same bytes
        // queued for another flush.
        const std::size_t used = std::exchange(used_, 0);
        return write_(std::string_view(block_.data(), used));
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    // Held by reference: the callable must outlive the writer.
    const PieceWrite& write_;
    std::vector<char> block_;
    std::size_t used_ = 0;
};

// The report of two byte strings that differ, written as it is formatted, each time it is asked.
class ByteListMessage final : public TextSource {
public:
    ByteListMessage(std::shared_ptr<const std::string> left, std::shared_ptr<const std::string> right,
                    std::optional<std::string_view> message)
        : left_(std::move(left)), right_(std::move(right)) {
        append_equality_head(head_, message);
        // Reads the members, since the parameters have been moved from. Both pointers must be
        // non-null.
        size_ =
            head_.size() + kLeftLabel.size() + byte_list_size(*left_) + kRightLabel.size() + byte_list_size(*right_);
    }

    std::size_t size() const override { return size_; }

    platform::Status write(const PieceWrite& write) const override {
        BlockWriter out(write);
        GOLDEN_TRY(out.put(head_));
        GOLDEN_TRY(out.put(kLeftLabel));
        GOLDEN_TRY(out.put_byte_list(*left_));
        GOLDEN_TRY(out.put(kRightLabel));
        GOLDEN_TRY(out.put_byte_list(*right_));
        return out.flush();
    }

private:
    std::shared_ptr<const std::string> left_;
    std::shared_ptr<const std::string> right_;
    std::string head_;
    std::size_t size_ = 0;
};

}  // namespace

std::string equality_failure_message(std::string_view left, std::string_view right,
                                     std::optional<std::string_view> message) {
    std::string text;
    // Adds up exactly the pieces appended below, so the text does not grow again.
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
    // Copies both views into strings the report can own, then picks the shared_ptr overload.
    fail_equal_bytes(std::make_shared<const std::string>(left), std::make_shared<const std::string>(right), message,
                     position);
}

void fail_equal_bytes(std::shared_ptr<const std::string> left, std::shared_ptr<const std::string> right,
                      std::optional<std::string_view> message, const SourcePosition& position) {
    fail_case(std::make_shared<const ByteListMessage>(std::move(left), std::move(right), message), position);
}

void fail_check(std::string_view message, const SourcePosition& position) { fail_case(message, position); }

}  // namespace golden
