#include "platform/touch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

#include "platform/descriptor.posix.h"
#include "platform/files.posix.internal.h"

namespace golden::platform {

Result<Touched> touch_file(const std::filesystem::path& path) {
    // Made new first, so that the caller knows whether the file is its own.
    Touched touched = Touched::created;
    Result<int> opened = posix::open_regular_file(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!opened && opened.error().kind() == ErrorKind::AlreadyExists) {
        touched = Touched::existed;
        opened = posix::open_regular_file(path, O_WRONLY);
    }
    if (!opened) {
        return opened.error();
    }
    // A file that already existed keeps its old time through open; null times mean "now".
    Result<Touched> stamped = touched;
    if (::futimens(opened.value(), nullptr) != 0) {
        stamped = last_os_error();
    }
    posix::close_descriptor(opened.value());
    return stamped;
}

}  // namespace golden::platform
