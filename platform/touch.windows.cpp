/*
 * Opens the file, creating it if absent, stamps it with the current system time through the
 * handle, and returns whether it was already there or the error that stopped it.
 */
#include "platform/touch.h"

#include "platform/files.windows.internal.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {

Result<Touched> touch_file(const std::filesystem::path& path) {
    bool existed = false;
    Result<HANDLE> file = windows::open_regular_file(path, FILE_WRITE_ATTRIBUTES, OPEN_ALWAYS,
                                                     windows::Streams::refused, FILE_ATTRIBUTE_NORMAL, &existed);
    if (!file) {
        return file.error();
    }
    // A file that already existed keeps its old time through the open.
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    Result<Touched> stamped = existed ? Touched::existed : Touched::created;
    // The null arguments leave creation and access times alone. The error is fetched before
    // CloseHandle, which could replace it.
    if (!::SetFileTime(file.value(), nullptr, nullptr, &now)) {
        stamped = last_os_error();
    }
    ::CloseHandle(file.value());
    return stamped;
}

}  // namespace golden::platform
