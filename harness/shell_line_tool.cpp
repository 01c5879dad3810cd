#include "harness/shell_line_tool.h"

#include "harness/project_paths.h"

namespace golden {

void ShellLineDefaultTool::note(std::string_view case_name) {
    const std::lock_guard lock(mutex_);
    cases_.emplace(case_name);
}

std::string ShellLineDefaultTool::notice(const SuiteSettings& settings) {
    const std::lock_guard lock(mutex_);
    if (cases_.empty() || !settings.hints) {
        return {};
    }
    std::string names;
    std::size_t left = cases_.size();
    for (const std::string& name : cases_) {
        --left;
        names += name + (left > 1 ? ", " : left == 1 ? " and " : "");
    }
    return "note: " + std::string(kToolVariable) + " is set, but the shell lines of " + names +
           " ran the default tool, " + hint_path(default_tool_path_in(settings.project_root.path)) + "\n";
}

}  // namespace golden
