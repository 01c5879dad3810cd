#include "platform/env.h"

#include <cstdlib>

#include "platform/utf8.h"

namespace golden::platform {

std::optional<std::string> env_var(std::string_view name) {
    // A name with '=' or NUL cannot name a variable; getenv would misread it.
    if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    if (!is_valid_utf8(text)) {
        return std::nullopt;
    }
    return text;
}

EnvLookup process_environment() {
    return [](std::string_view name) { return env_var(name); };
}

}  // namespace golden::platform
