// Environment variables. A value that is not valid UTF-8 counts as unset everywhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace golden::platform {

std::optional<std::string> env_var(std::string_view name);

// Lets option parsing and other readers of the environment be driven by a table in tests.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvLookup process_environment();

}  // namespace golden::platform
