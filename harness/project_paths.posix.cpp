#include "harness/project_paths.h"

namespace golden {

namespace fs = std::filesystem;

fs::path default_tool_path_in(const fs::path& root) { return root / "target" / "debug" / "vell"; }

// A path here is bytes, and a backslash is an ordinary character in a file name.
std::string path_text(const fs::path& path) { return path.native(); }

std::string hint_path(const fs::path& path) { return display_text(path); }

}  // namespace golden
