#include "harness/failure_hint.h"

#include <filesystem>

#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "platform/current_executable.h"

namespace golden {

std::string pasteable_command(const platform::ProcessCommand& command) {
    return command_line(command, shell_word_of_bytes);
}

std::string accept_command_lines(const std::vector<std::string>& case_names, const SuiteSettings& settings) {
    const platform::Result<std::filesystem::path> program = platform::current_executable_path();
    // The bare name still tells the user what to run should the system not say where this program is.
    const AcceptInvocation invocation{settings.tool_override, settings.project_root_value,
                                      program ? path_text(program.value()) : "golden_vell", case_names};
    return "    " + posix_accept_command(invocation) + "\n";
}

std::string bash_source_lines() { return {}; }

}  // namespace golden
