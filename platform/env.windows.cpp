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

bool is_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

bool starts_pair(std::wstring_view utf16, std::size_t at) {
    return utf16[at] >= 0xD800 && utf16[at] <= 0xDBFF && at + 1 < utf16.size() && utf16[at + 1] >= 0xDC00 &&
           utf16[at + 1] <= 0xDFFF;
}

// UTF-8 for every well-formed part; each lone surrogate as the three bytes of its code point.
std::string narrow_keeping_lone_surrogates(std::wstring_view utf16) {
    std::string out;
    for (std::size_t at = 0; at < utf16.size();) {
        const std::size_t units = starts_pair(utf16, at) ? 2 : 1;
        if (units == 1 && is_surrogate(utf16[at])) {
            append_utf8(out, utf16[at]);
        } else {
            out += narrow(utf16.substr(at, units));
        }
        at += units;
    }
    return out;
}

bool is_variable_name(std::string_view name) {
    // A name with '=' or NUL cannot name a variable; the system would misread it.
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           is_valid_utf8(name);
}

}  // namespace

std::optional<std::string> env_bytes(std::string_view name) {
    if (!is_variable_name(name)) {
        return std::nullopt;
    }
    const std::optional<std::wstring> value = read_variable(widen(name));
    if (!value) {
        return std::nullopt;
    }
    return narrow_keeping_lone_surrogates(*value);
}

std::optional<std::string> env_var(std::string_view name) {
    if (!is_variable_name(name)) {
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

EnvLookup process_environment_bytes() {
    return [](std::string_view name) { return env_bytes(name); };
}

}  // namespace golden::platform
