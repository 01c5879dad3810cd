// What the POSIX file units share; no other file of the project needs it.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "platform/files.internal.h"
#include "platform/result.h"

namespace golden::platform::posix {

using platform::Streams;

// Opens `path` with `flags` (O_CLOEXEC and O_NOCTTY added) without ever waiting on a fifo or a
// device, and keeps the descriptor only when it is a regular file (or a stream, when accepted); it
// blocks again once open. A fifo that nobody reads is refused either way.
Result<int> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode = 0,
                              Streams streams = Streams::refused);

}  // namespace golden::platform::posix
