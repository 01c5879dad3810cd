// What a failed golden check shows ahead of its report: how the output differs from its golden
// file, and the command line that accepts what the tool did.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace golden {

// The parts of the command line that runs one case again in update mode.
struct AcceptInvocation {
    std::optional<std::string> tool_override;  // VELL_BINARY's bytes, when set
    std::optional<std::string> project_root;   // GOLDEN_PROJECT_ROOT's bytes, when set
    std::string program;                       // this executable, as the platform's shell names it
    std::string case_name;
};

// "VELL_BINARY=… GOLDEN_PROJECT_ROOT=… GOLDEN_UPDATE=1 {program} --exact {case} --show-output", each
// word quoted for a
// POSIX shell (bytes that are not text in bash's $'…' form).
std::string posix_accept_command(const AcceptInvocation& invocation);

// The same for cmd.exe: a shell of its own, so that the variables hold for that one run.
std::string cmd_accept_command(const AcceptInvocation& invocation);

// The same for PowerShell: the variables set around the one run and given back their values after.
std::string powershell_accept_command(const AcceptInvocation& invocation);

// The lines that accept what the tool did in `case_name`, with this run's tool override and project
// root, each
// indented by four blanks: one command on POSIX, the cmd.exe and the PowerShell forms on Windows.
std::string accept_command_lines(std::string_view case_name);

// How a run's standard output differs from its golden file: "differs only in line endings" when
// that is all, else the diff from the golden file to the output.
std::string output_mismatch(std::string_view golden, std::string_view actual, std::string_view golden_name);

}  // namespace golden
