// Small helpers around raw POSIX file descriptors, shared by the POSIX platform files.
#pragma once

#include <unistd.h>
#include <cerrno>
#include <string_view>

#include "platform/result.h"

namespace golden::platform::posix {

// Writes all of `bytes`, continuing after partial writes and interrupted calls.
inline Status write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_os_error();
        }
        if (written == 0) {
            return IoError::with_text(ErrorKind::WriteZero, "failed to write whole buffer");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Not retried on EINTR: on Linux the descriptor is released even when close reports it.
inline void close_descriptor(int descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

}  // namespace golden::platform::posix
