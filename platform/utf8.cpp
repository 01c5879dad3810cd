#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace golden::platform {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr char32_t kReplacementCodePoint = 0xFFFD;

struct SequenceShape {
    std::size_t continuation_count;
    // Allowed range of the first continuation byte; narrower than 80..BF where it rules out
    // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    std::uint8_t first_low;
    std::uint8_t first_high;
};

// Fills in the shape of a well-formed multi-byte sequence that starts with `lead`; false for a
// byte that can never start one (continuation bytes, C0, C1, F5..FF).
bool shape_of(std::uint8_t lead, SequenceShape& shape) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        shape = {1, 0x80, 0xBF};
    } else if (lead == 0xE0) {
        shape = {2, 0xA0, 0xBF};
    } else if (lead == 0xED) {
        shape = {2, 0x80, 0x9F};
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        shape = {2, 0x80, 0xBF};
    } else if (lead == 0xF0) {
        shape = {3, 0x90, 0xBF};
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        shape = {3, 0x80, 0xBF};
    } else if (lead == 0xF4) {
        shape = {3, 0x80, 0x8F};
    } else {
        return false;
    }
    return true;
}

Utf8Sequence invalid_sequence(std::size_t length) { return {kReplacementCodePoint, length, false}; }

// Index of the first byte that does not belong to a well-formed sequence, or bytes.size().
std::size_t valid_prefix_length(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Utf8Sequence sequence = decode_utf8_sequence(bytes, at);
        if (!sequence.valid) {
            return at;
        }
        at += sequence.length;
    }
    return at;
}

}  // namespace

Utf8Sequence decode_utf8_sequence(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    SequenceShape shape{};
    if (!shape_of(lead, shape)) {
        return invalid_sequence(1);
    }
    char32_t code_point = lead & (0x3F >> shape.continuation_count);
    std::size_t length = 1;
    for (std::size_t i = 0; i < shape.continuation_count; ++i) {
        if (at + length >= bytes.size()) {
            return invalid_sequence(length);
        }
        const auto byte = static_cast<std::uint8_t>(bytes[at + length]);
        const std::uint8_t low = i == 0 ? shape.first_low : 0x80;
        const std::uint8_t high = i == 0 ? shape.first_high : 0xBF;
        if (byte < low || byte > high) {
            return invalid_sequence(length);
        }
        code_point = code_point << 6 | (byte & 0x3F);
        ++length;
    }
    return {code_point, length, true};
}

bool is_valid_utf8(std::string_view bytes) { return valid_prefix_length(bytes) == bytes.size(); }

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    (void)write_utf8_lossy(bytes, [&text](std::string_view piece) {
        text += piece;
        return Status{};
    });
    return text;
}

Status write_utf8_lossy(std::string_view bytes, const std::function<Status(std::string_view)>& write) {
    // Short pieces are gathered so that text full of invalid bytes is not one write per byte; long
    // well-formed runs go out as they stand.
    constexpr std::size_t kGatherLimit = 64 * 1024;
    std::string gathered;
    const auto flush = [&]() -> Status {
        if (gathered.empty()) {
            return {};
        }
        Status written = write(gathered);
        gathered.clear();
        return written;
    };
    const auto put = [&](std::string_view piece) -> Status {
        if (gathered.size() + piece.size() <= kGatherLimit) {
            gathered += piece;
            return {};
        }
        if (Status flushed = flush(); !flushed) {
            return flushed;
        }
        if (piece.size() <= kGatherLimit) {
            gathered += piece;
            return {};
        }
        return write(piece);
    };

    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t valid = valid_prefix_length(bytes.substr(at));
        if (valid > 0) {
            if (Status written = put(bytes.substr(at, valid)); !written) {
                return written;
            }
            at += valid;
        }
        if (at < bytes.size()) {
            if (Status written = put(kReplacementCharacter); !written) {
                return written;
            }
            at += decode_utf8_sequence(bytes, at).length;
        }
    }
    return flush();
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

namespace {

// How many bytes at the end of `piece` start a sequence that the bytes after it may complete (or
// may show to be invalid): a lead byte among the last three whose sequence the end cuts short.
std::size_t open_sequence_length(std::string_view piece) {
    const std::size_t window = piece.size() < 3 ? piece.size() : 3;
    for (std::size_t back = 1; back <= window; ++back) {
        const std::size_t at = piece.size() - back;
        if ((static_cast<unsigned char>(piece[at]) & 0xC0) == 0x80) {
            continue;
        }
        const Utf8Sequence sequence = decode_utf8_sequence(piece, at);
        return !sequence.valid && at + sequence.length == piece.size() ? back : 0;
    }
    return 0;
}

}  // namespace

Status Utf8Regrouper::feed(std::string_view piece, const Write& write) {
    if (held_.empty()) {
        return feed_unsplit(piece, write);
    }
    // The longest sequence is four bytes: with four bytes of the piece after the held ones, every
    // sequence that starts among them is decoded as the whole text decodes it.
    constexpr std::size_t kLookahead = 4;
    if (piece.size() <= kLookahead) {
        const std::string joined = std::exchange(held_, std::string()) + std::string(piece);
        return feed_unsplit(joined, write);
    }
    const std::string joined = std::exchange(held_, std::string()) + std::string(piece.substr(0, kLookahead));
    const std::size_t held_size = joined.size() - kLookahead;
    std::size_t at = 0;
    while (at < held_size) {
        at += decode_utf8_sequence(joined, at).length;
    }
    GOLDEN_TRY(write(std::string_view(joined).substr(0, at)));
    return feed_unsplit(piece.substr(at - held_size), write);
}

Status Utf8Regrouper::feed_unsplit(std::string_view piece, const Write& write) {
    const std::size_t open = open_sequence_length(piece);
    held_.assign(piece.substr(piece.size() - open));
    piece.remove_suffix(open);
    return piece.empty() ? Status{} : write(piece);
}

Status Utf8Regrouper::finish(const Write& write) {
    const std::string held = std::exchange(held_, std::string());
    return held.empty() ? Status{} : write(held);
}

}  // namespace golden::platform
