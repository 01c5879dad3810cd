#include "harness/golden_file_update.h"

#include <filesystem>

#include "platform/current_executable.h"
#include "platform/env.h"
#include "harness/project_paths.h"
#include "harness/tool_run.h"

namespace golden {

std::string accept_command_lines(std::string_view case_name) {
    const platform::Result<std::filesystem::path> program = platform::current_executable_path();
    // The bare name still tells the user what to run should the system not say where this program is.
    const AcceptInvocation invocation{platform::env_bytes(kToolOverrideVariable),
                                      platform::env_bytes(kProjectRootVariable),
                                      program ? path_text(program.value()) : "golden_vell", std::string(case_name)};
    return "    " + posix_accept_command(invocation) + "\n";
}

}  // namespace golden
