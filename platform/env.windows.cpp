#include "platform/env.h"

#include "platform/utf8.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

// The variable's UTF-16 value, nullopt when it is not set.
std::optional<std::wstring> read_variable(const std::wstring& name) {
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::wstring();
        }
        // Too small a buffer: the length asked for counts the terminating NUL.
        if (length >= value.size()) {
            value.resize(length);
            continue;
        }
        value.resize(length);
        return value;
    }
}

}  // namespace

std::optional<std::string> env_var(std::string_view name) {
    // A name with '=' or NUL cannot name a variable; the system would misread it.
    if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
        !is_valid_utf8(name)) {
        return std::nullopt;
    }
    std::optional<std::wstring> value = read_variable(widen(name));
    if (!value || !is_valid_utf16(*value)) {
        return std::nullopt;
    }
    return narrow(*value);
}

EnvLookup process_environment() {
    return [](std::string_view name) { return env_var(name); };
}

}  // namespace golden::platform
