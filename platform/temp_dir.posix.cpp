/*
 * Creates the owner-only directory with a single mkdir, which tests for and claims the name in one
 * step.
 */
#include <sys/stat.h>
#include <cerrno>

#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

namespace golden::platform {

Status create_private_directory(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0) {
        return last_os_error();
    }
    return {};
}

}  // namespace golden::platform
