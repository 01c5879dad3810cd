/*
 * Derives the default tool path and the golden folder from project_root(), and turns paths into
 * strings.
 */
#include "tests/project_paths.h"

#include <string_view>

#include "platform/files.h"
#include "platform/utf8.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

// The built tool's file name: the one place that knows whether executables carry an extension.
#if defined(_WIN32)
constexpr std::string_view kToolFileName = "vell.exe";
#else
constexpr std::string_view kToolFileName = "vell";
#endif

}  // namespace

fs::path default_tool_path() { return project_root() / "target" / "debug" / platform::path_from_utf8(kToolFileName); }

fs::path golden_dir() { return project_root() / "tests/golden/vell"; }

// Keeps the path's UTF-8 form without replacing anything, which makes it fit for starting programs
// and comparing paths; display_text may replace bytes, so its result is for reading only.
std::string utf8_bytes(const fs::path& path) {
    // u8string() holds char8_t units, which std::string does not accept as a whole, hence the copy
    // by iterators.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string display_text(const fs::path& path) { return platform::decode_utf8_lossy(utf8_bytes(path)); }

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
