#include "tests/project_paths.h"

namespace golden {

namespace fs = std::filesystem;

fs::path default_tool_path() { return project_root() / "target" / "debug" / "vell.exe"; }

// The tool's shell reads backslashes as escapes, so its paths use forward slashes.
std::string path_text(const fs::path& path) {
    std::string text = display_text(path);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

// A path joined from parts mixes the separators; a hint shows one kind, the one cmd.exe takes.
std::string hint_path(const fs::path& path) {
    std::string text = display_text(path);
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return text;
}

}  // namespace golden
