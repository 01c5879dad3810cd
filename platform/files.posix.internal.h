// What the POSIX file units share; no other file of the project needs it.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "platform/result.h"

namespace golden::platform::posix {

// Whether a character device (a terminal, a null or full device) counts as a file to write to.
enum class Devices { refused, accepted };

// Opens `path` with `flags` (O_CLOEXEC and O_NOCTTY added) without ever waiting on a fifo or a
// device, and keeps the descriptor only when it is a regular file (or a character device, when
// accepted); it blocks again once open.
Result<int> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode = 0,
                              Devices devices = Devices::refused);

}  // namespace golden::platform::posix
