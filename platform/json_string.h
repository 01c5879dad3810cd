// JSON strings (RFC 8259) for any bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace golden::platform {

// The inside of a JSON string for `text`: double quote, backslash and the control bytes
// 0x00-0x1F and 0x7F escaped, every other byte (multi-byte UTF-8 and "/" included) unchanged.
// Text that is not valid UTF-8 is decoded lossily first, so the result is valid JSON for any input.
std::string json_escape(std::string_view text);

// json_escape's text appended to `out`.
void append_json_escaped(std::string& out, std::string_view text);

// json_escape's text handed to `write` slice by slice, in order, so that a text of hundreds of
// megabytes is never copied whole. Stops at the first failed write and returns its status.
Status write_json_escaped(std::string_view text, const std::function<Status(std::string_view)>& write);

}  // namespace golden::platform
