// What files.cpp asks of each platform's files file, and what the platform's other file units
// (touch) share with it; no other file of the project needs it.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

// Implemented once per platform: renames `from` to `to`, replacing a file that `to` names.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether a stream that opens at once counts as a file to write to: a character device (a
// terminal, a null or full device) or a pipe with a reader at its other end (`/dev/stdout` of a
// piped run, a shell's `>(...)`; on Windows CreateFileW opens a pipe at once or not at all).
enum class Streams { refused, accepted };

// The error for a name that holds something other than a regular file: a fifo, a device, a socket.
inline IoError not_a_regular_file() { return IoError::with_text(ErrorKind::InvalidInput, "not a regular file"); }

}  // namespace golden::platform
