/*
 * Looks variables up with getenv. The byte form does the reading, the text form adds the UTF-8
 * check on top, and the two lookup functions wrap them without state, so each call sees the
 * environment as it is then.
 */
#include "platform/env.h"

#include <cstdlib>

#include "platform/utf8.h"

namespace golden::platform {

std::optional<std::string> env_bytes(std::string_view name) {
    // A name with '=' or NUL cannot name a variable; getenv would misread it.
    if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // The view need not end in NUL, which getenv requires, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> env_var(std::string_view name) {
    std::optional<std::string> value = env_bytes(name);
    if (!value || !is_valid_utf8(*value)) {
        return std::nullopt;
    }
    return value;
}

EnvLookup process_environment() {
    return [](std::string_view name) { return env_var(name); };
}

EnvLookup process_environment_bytes() {
    return [](std::string_view name) { return env_bytes(name); };
}

}  // namespace golden::platform
