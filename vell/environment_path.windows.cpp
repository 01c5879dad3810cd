#include "vell/environment_path.h"

#include <string>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The narrow getenv and a std::string path both go through the ANSI code page, which turns the
// letters it lacks into '?'.
std::optional<std::filesystem::path> environment_path(const char* name) {
    const std::string_view ascii(name);
    const std::wstring wide_name(ascii.begin(), ascii.end());
    std::wstring value(MAX_PATH, L'\0');
    while (true) {
        const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (size == 0) {
            return std::nullopt;
        }
        if (size < value.size()) {
            value.resize(size);
            return std::filesystem::path(value);
        }
        value.resize(size);
    }
}
