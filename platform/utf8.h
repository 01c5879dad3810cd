// UTF-8 validation and lossy decoding.
#pragma once

#include <string>
#include <string_view>

namespace golden::platform {

bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of one Unicode scalar value.
void append_utf8(std::string& out, char32_t code);

// The bytes as UTF-8 text with every maximal invalid subsequence replaced by U+FFFD
// (the "substitution of maximal subparts" practice). Valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace golden::platform
