// The help text, generated from the option table that the command-line parser reads.
#pragma once

#include <string>
#include <string_view>

namespace golden {

// `program` is the first process argument exactly as received, or "..." when there was none.
std::string help_text(std::string_view program);

// The description layout: trimmed, split at source lines, white-space runs folded, words packed
// into lines of at most 54 characters, later lines indented by 24 spaces.
std::string wrap_description(std::string_view description);

}  // namespace golden
