// A unified diff of two texts, line by line, for people reading a failed comparison:
//
//   --- {old_name}
//   +++ {new_name}
//   @@ -1,4 +1,4 @@
//    context
//   -old line
//   +new line
//
// Hunks carry three lines of context and merge when their context would meet; line numbers are
// 1-based, and "-0,0" / "+0,0" mark a side without lines. Within a change the old lines come
// first. A last line without a line feed is followed by "\ No newline at end of file".
//
// Lines are compared as bytes; only their display is escaped, so that what differs can be seen:
// a backslash as "\\", tab and carriage return as "\t" and "\r", other control characters as
// "\x1b" (U+0080 to U+009F as "\u{85}"), and each byte that is not part of valid UTF-8 as "\xff".
// Names are escaped the same way, but for the backslash, which stands for itself: a Windows path's
// separators read as they are.
//
// The work is bounded for large inputs: beyond a thousand differing lines, or inputs of more
// than a million lines, the differing middle (or the whole text) is shown as one block of old
// lines followed by one block of new ones.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace golden {

// Empty when the texts are equal.
std::string unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                         std::string_view new_name);

// The same diff handed to `write` piece by piece as it is made, never held whole; nothing for equal
// texts. Stops writing at the first failed write and returns its status.
platform::Status write_unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                                    std::string_view new_name,
                                    const std::function<platform::Status(std::string_view)>& write);

// The text escaped as the diff shows its lines, for other displays of a tool's output.
std::string escape_for_display(std::string_view text);

// A name escaped as the diff's header shows it: backslashes as they are.
std::string escape_name_for_display(std::string_view name);

}  // namespace golden
