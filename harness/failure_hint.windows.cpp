#include "harness/failure_hint.h"

#include <filesystem>

#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "platform/current_executable.h"

namespace golden {

std::string pasteable_command(const platform::ProcessCommand& command) {
    return cmd_command_line(command.environment, command.program, command.arguments);
}

// Neither cmd.exe nor PowerShell runs the POSIX form; a user pastes the line of the shell at hand.
std::string accept_command_lines(const std::vector<std::string>& case_names, const SuiteSettings& settings) {
    const platform::Result<std::filesystem::path> program = platform::current_executable_path();
    const AcceptInvocation invocation{settings.tool_override, settings.project_root_value,
                                      program ? hint_path(program.value()) : "golden_vell.exe", case_names};
    return "    cmd.exe:    " + cmd_accept_command(invocation) +
           "\n    PowerShell: " + powershell_accept_command(invocation) + "\n";
}

// The WSL launcher (bash.exe in System32 or WindowsApps) starts a Linux shell, which finds no
// program at a Windows path such as C:/work/target/debug/vell.exe: the program search passes over
// it, and the line says why.
std::string bash_source_lines() {
    return "Git for Windows, MSYS2 and Cygwin each bring a bash that runs Windows programs: put the folder of its "
           "bash.exe on PATH. The WSL bash.exe (in System32 or WindowsApps) cannot run the tool at its Windows path "
           "and is passed over.\n";
}

}  // namespace golden
