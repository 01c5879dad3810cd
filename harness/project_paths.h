// Where the suite finds the tool's project (its root as built in; the built tool and the golden
// files under a root), and the forms in which paths cross the process boundary and appear in
// reports.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace golden {

// The root the executable was built for. Each suite executable is built with a root of its own,
// so this one function is compiled into the executable (tests/project_root.cpp) rather than into
// the harness.
std::filesystem::path built_in_project_root();

// Where the golden files lie under a project root, as a user's checkout names them.
inline constexpr std::string_view kGoldenFolder = "tests/golden/vell";

// The tool's default build and the golden files under a project root.
std::filesystem::path default_tool_path_in(const std::filesystem::path& root);
std::filesystem::path golden_dir_in(const std::filesystem::path& root);

// The path as it crosses the process boundary: UTF-8 bytes on Windows, the path's own bytes on POSIX.
std::string utf8_bytes(const std::filesystem::path& path);

// The path as text, parts that are not valid UTF-8 shown as U+FFFD.
std::string display_text(const std::filesystem::path& path);

// The path as hints show it: its display text, on Windows with backslashes only (the specified
// reports keep display_text, separators as joined).
std::string hint_path(const std::filesystem::path& path);

// The form in which the tool sees paths (its program, its shell line, its environment): on POSIX
// the path's bytes as they are; on Windows its text with forward slashes only. Implemented once
// per platform, with default_tool_path_in and hint_path.
std::string path_text(const std::filesystem::path& path);

}  // namespace golden
