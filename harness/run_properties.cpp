#include "harness/run_properties.h"

#include <optional>
#include <string>

#include "platform/utf8.h"
#include "harness/project_paths.h"
#include "harness/tool_run.h"

namespace golden {

std::vector<RunProperty> tested_run_properties(const platform::EnvLookup& environment) {
    const ProjectRoot root = read_project_root(environment);
    const std::optional<std::string> tool_override = environment(kToolOverrideVariable);
    return {
        {"tool",
         tool_override ? platform::decode_utf8_lossy(*tool_override) : display_text(default_tool_path_in(root.path))},
        {"tool_source", tool_override ? std::string(kToolOverrideVariable) : "default"},
        {"golden_dir", display_text(golden_dir_in(root.path))},
        {"project_root", display_text(root.path)},
    };
}

}  // namespace golden
