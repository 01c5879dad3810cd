#include "platform/touch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

#include "platform/descriptor.posix.h"

namespace golden::platform {

Status touch_file(const std::filesystem::path& path) {
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return last_os_error();
    }
    // A file that already existed keeps its old time through open; null times mean "now".
    Status stamped;
    if (::futimens(descriptor, nullptr) != 0) {
        stamped = last_os_error();
    }
    posix::close_descriptor(descriptor);
    return stamped;
}

}  // namespace golden::platform
