#include "harness/project_paths.h"

#include <algorithm>

namespace golden {

namespace fs = std::filesystem;

namespace {

// The path's text with one kind of separator.
std::string separated_by(const fs::path& path, char separator) {
    std::string text = display_text(path);
    std::replace(text.begin(), text.end(), separator == '/' ? '\\' : '/', separator);
    return text;
}

}  // namespace

fs::path default_tool_path_in(const fs::path& root) { return root / "target" / "debug" / "vell.exe"; }

// The tool's shell reads backslashes as escapes, so its paths use forward slashes.
std::string path_text(const fs::path& path) { return separated_by(path, '/'); }

// A path joined from parts mixes the separators; a hint shows one kind, the one cmd.exe takes.
std::string hint_path(const fs::path& path) { return separated_by(path, '\\'); }

}  // namespace golden
