// UTF-8 validation and decoding.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace golden::platform {

// One sequence read from UTF-8 text.
struct Utf8Sequence {
    // U+FFFD, the replacement character, when the bytes are not a well-formed sequence.
    char32_t code_point;
    // The bytes the sequence takes; for an invalid one, its maximal subpart: the longest start of a
    // well-formed sequence, or the one byte that cannot start any. Never 0.
    std::size_t length;
    bool valid;
};

// Reads the sequence that starts at `bytes[at]` (`at` < `bytes.size()`). Overlong forms,
// surrogates, values above U+10FFFF, bytes that never start a sequence and sequences cut short by
// the end of `bytes` are invalid.
Utf8Sequence decode_utf8_sequence(std::string_view bytes, std::size_t at);

bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of one code point; a lone surrogate gets the three bytes of its value,
// which are not valid UTF-8.
void append_utf8(std::string& out, char32_t code);

// The bytes as UTF-8 text with every maximal invalid subsequence replaced by U+FFFD
// (the "substitution of maximal subparts" practice). Valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

// decode_utf8_lossy's text handed to `write` piece by piece, in order, without building it: each
// well-formed run as a slice of `bytes`, each invalid subsequence as U+FFFD. Stops at the first
// failed write and returns its status. For outputs too large to hold twice.
Status write_utf8_lossy(std::string_view bytes, const std::function<Status(std::string_view)>& write);

// Hands a text given in pieces on to `write` in pieces that never split a UTF-8 sequence: bytes at
// the end of a piece that a later piece may complete are held back until it comes. Whatever
// treats each piece it is handed on its own (lossy decoding, escaping) then treats the whole text
// as it would in one piece.
class Utf8Regrouper {
public:
    using Write = std::function<Status(std::string_view)>;

    Status feed(std::string_view piece, const Write& write);
    // Hands on the bytes still held back; call once, after the last piece.
    Status finish(const Write& write);

private:
    Status feed_unsplit(std::string_view piece, const Write& write);

    std::string held_;
};

}  // namespace golden::platform
