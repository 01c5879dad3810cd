/*
 * Joins the golden folder to a root and turns paths into strings, with display_text decoding what
 * utf8_bytes returns.
 */
#include "harness/project_paths.h"

#include "platform/utf8.h"

namespace golden {

namespace fs = std::filesystem;

fs::path golden_dir_in(const fs::path& root) { return root / kGoldenFolder; }

std::string utf8_bytes(const fs::path& path) {
    const std::u8string text = path.u8string();
    // Copied element by element, since a char8_t string does not convert to std::string.
    return std::string(text.begin(), text.end());
}

std::string display_text(const fs::path& path) { return platform::decode_utf8_lossy(utf8_bytes(path)); }

}  // namespace golden
