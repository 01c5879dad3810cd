/*
 * Lists, as name and value pairs, which tool, golden folder and project root a run uses, deriving
 * the default tool and the golden folder from the one root in the settings.
 */
#include "harness/run_properties.h"

#include <string>

#include "harness/project_paths.h"
#include "platform/utf8.h"

namespace golden {

std::vector<RunProperty> tested_run_properties(const SuiteSettings& settings) {
    // Read without asking whether the root was refused, so a run on a missing root still records
    // the one it was given.
    const std::filesystem::path& root = settings.project_root.path;
    const std::optional<std::string>& tool_override = settings.tool_override;
    const std::string default_tool = display_text(default_tool_path_in(root));
    std::vector<RunProperty> properties{
        {"tool", tool_override ? platform::decode_utf8_lossy(*tool_override) : default_tool},
        {"tool_source", tool_override ? std::string(kToolVariable) : "default"},
    };
    if (tool_override) {
        properties.push_back({"shell_line_tool", default_tool});
    }
    properties.push_back({"golden_dir", display_text(golden_dir_in(root))});
    properties.push_back({"project_root", display_text(root)});
    return properties;
}

}  // namespace golden
