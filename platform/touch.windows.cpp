#include "platform/touch.h"

#include "platform/windows_api.windows.h"

namespace golden::platform {

Status touch_file(const std::filesystem::path& path) {
    HANDLE file =
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_os_error();
    }
    // A file that already existed keeps its old time through the open.
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    Status stamped;
    if (!::SetFileTime(file, nullptr, nullptr, &now)) {
        stamped = last_os_error();
    }
    ::CloseHandle(file);
    return stamped;
}

}  // namespace golden::platform
