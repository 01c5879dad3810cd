#include "platform/host_name.h"

#include <unistd.h>

#include <array>

namespace golden::platform {

Result<std::string> host_name() {
    // 255 bytes is the longest host name POSIX allows; the extra byte keeps a terminator even when
    // the system truncates without one.
    std::array<char, 257> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return last_os_error();
    }
    return std::string(buffer.data());
}

}  // namespace golden::platform
