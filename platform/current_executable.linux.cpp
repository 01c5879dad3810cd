#include "platform/current_executable.h"

#include <system_error>

namespace golden::platform {

// Linux keeps the executable's path as a link in /proc, valid even when the program was started
// through a relative path or a link of its own.
Result<std::filesystem::path> current_executable_path() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return IoError::from_os(error.value());
    }
    return path;
}

}  // namespace golden::platform
