// Environment variables. For env_var and process_environment a value that is not valid UTF-8
// counts as unset; env_bytes and process_environment_bytes see every set value.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace golden::platform {

std::optional<std::string> env_var(std::string_view name);

// A set variable's value as the system holds it, for readers that must never take a set variable
// for an unset one: on POSIX its bytes, whatever they are; on Windows its UTF-8 form, where a lone
// UTF-16 surrogate becomes the three bytes it would take as a code point, so that a value with no
// UTF-8 form stays set and is not valid UTF-8.
std::optional<std::string> env_bytes(std::string_view name);

// Lets option parsing and other readers of the environment be driven by a table in tests.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvLookup process_environment();
EnvLookup process_environment_bytes();

}  // namespace golden::platform
