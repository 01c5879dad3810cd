// Where the suite finds the tool's project (its root, built in or given at run time; the built
// tool; the golden files), and the forms in which paths cross the process boundary and appear in
// reports.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "runner/source_position.h"

namespace golden {

inline constexpr std::string_view kProjectRootVariable = "GOLDEN_PROJECT_ROOT";

// The root the executable was built for. Each suite executable is built with a root of its own,
// so this one function is compiled into the executable (tests/project_root.cpp) rather than into
// the harness.
std::filesystem::path built_in_project_root();

// The project root a run uses: GOLDEN_PROJECT_ROOT unless it is unset or empty, made absolute
// against the working directory (its bytes as they are on POSIX), else the built-in root. A value
// that names no existing folder is refused, never replaced by the built-in root: `refusal` then
// says why, and `path` is the value as far as it names a path.
struct ProjectRoot {
    std::filesystem::path path;
    std::string refusal;
};
ProjectRoot read_project_root(const platform::EnvLookup& environment);

// The project root, read anew on every call like the other variables the cases read; a refused
// GOLDEN_PROJECT_ROOT ends the case at `at`.
std::filesystem::path project_root(const SourcePosition& at = SourcePosition::here());

// The tool's default build and the golden files under a given project root, and under this run's.
std::filesystem::path default_tool_path_in(const std::filesystem::path& root);
std::filesystem::path golden_dir_in(const std::filesystem::path& root);
std::filesystem::path default_tool_path(const SourcePosition& at = SourcePosition::here());
std::filesystem::path golden_dir(const SourcePosition& at = SourcePosition::here());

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
