// Test helpers for code that reads the environment through an injected lookup and stops the
// process with a message: an environment from a table, and a message as a death-test pattern.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/env.h"

namespace golden::testing_support {

inline platform::EnvLookup env_of(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

// The death-test matcher takes a regular expression; the expected messages are literal text.
inline std::string literal_pattern(std::string_view text) {
    std::string pattern;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

}  // namespace golden::testing_support
