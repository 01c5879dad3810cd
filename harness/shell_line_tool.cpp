/*
 * Collects from worker threads the cases whose shell lines ran the default tool and turns them
 * into one note for the user; the same mutex guards adding and reading.
 */
#include "harness/shell_line_tool.h"

#include "harness/failure_hint.h"
#include "harness/project_paths.h"

namespace golden {

void ShellLineDefaultTool::note(std::string_view case_name) {
    const std::lock_guard lock(mutex_);
    // A set, so a case with several shell lines is named once.
    cases_.emplace(case_name);
}

std::string ShellLineDefaultTool::notice(const SuiteSettings& settings) {
    const std::lock_guard lock(mutex_);
    if (cases_.empty() || !settings.hints) {
        return {};
    }
    return "note: " + std::string(kToolVariable) + " is set, but the shell lines of " +
           joined_with_and({cases_.begin(), cases_.end()}) + " ran the default tool, " +
           hint_path(default_tool_path_in(settings.project_root.path)) + "\n";
}

}  // namespace golden
