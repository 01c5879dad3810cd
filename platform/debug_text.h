// The debug form of a text: in double quotes, with the characters that would break a one-line
// rendering escaped (\\ \" \t \r \n \0, other control characters as \u{1b}).
#pragma once

#include <string>
#include <string_view>

namespace golden::platform {

std::string debug_quoted(std::string_view text);

}  // namespace golden::platform
