// A path that an environment variable holds, read as the system keeps it: on Windows as UTF-16,
// so that letters outside the ANSI code page survive, on POSIX as the bytes they are.
#pragma once

#include <filesystem>
#include <optional>

// Nothing when the variable is unset or empty. `name` is ASCII.
std::optional<std::filesystem::path> environment_path(const char* name);
