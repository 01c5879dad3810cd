#include "tests/project_paths.h"

namespace golden {

namespace fs = std::filesystem;

fs::path default_tool_path_in(const fs::path& root) { return root / "target" / "debug" / "vell.exe"; }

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

}  // namespace golden
