#include "platform/current_executable.h"

#include <string>

#include "platform/windows_api.windows.h"

namespace golden::platform {

// GetModuleFileNameW truncates silently to the buffer it is given: grow the buffer until the
// returned length leaves room to spare.
Result<std::filesystem::path> current_executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return last_os_error();
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) {  // the longest path Windows has
            return IoError::from_kind(ErrorKind::InvalidFilename);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace golden::platform
