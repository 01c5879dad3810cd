#include "harness/project_paths.h"

#include <optional>
#include <system_error>

#include "platform/debug_text.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runner/failure_report.h"

namespace golden {

namespace fs = std::filesystem;

ProjectRoot read_project_root(const platform::EnvLookup& environment) {
    const std::optional<std::string> value = environment(kProjectRootVariable);
    if (!value || value->empty()) {
        return {built_in_project_root(), {}};
    }
    const std::string refused =
        std::string(kProjectRootVariable) + " is " + platform::debug_quoted(platform::decode_utf8_lossy(*value));
    const std::optional<fs::path> given = platform::path_from_bytes(*value);
    if (!given) {
        return {{}, refused + ", which names no path on this system"};
    }
    std::error_code error;
    fs::path root = fs::absolute(*given, error);
    if (error || !fs::is_directory(root, error)) {
        return {*given, refused + ", which names no existing folder"};
    }
    return {std::move(root), {}};
}

fs::path project_root(const SourcePosition& at) {
    ProjectRoot root = read_project_root(platform::process_environment_bytes());
    if (!root.refusal.empty()) {
        fail_case(root.refusal, at);
    }
    return std::move(root.path);
}

fs::path golden_dir_in(const fs::path& root) { return root / "tests/golden/vell"; }

fs::path default_tool_path(const SourcePosition& at) { return default_tool_path_in(project_root(at)); }

fs::path golden_dir(const SourcePosition& at) { return golden_dir_in(project_root(at)); }

std::string utf8_bytes(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string display_text(const fs::path& path) { return platform::decode_utf8_lossy(utf8_bytes(path)); }

}  // namespace golden
