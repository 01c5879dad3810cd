/*
 * Builds the command lines that run one case again in update mode, and describes how an output
 * differs from its golden file. The three command builders put the same variables, program and
 * arguments together, leaving out an override that is not set. They differ in quoting and in how
 * they confine the variables to that one run: a prefix on POSIX, a child shell for cmd.exe, saving
 * and restoring in PowerShell.
 */
#include "harness/golden_file_update.h"

#include <cstddef>

#include "harness/shell_word.h"
#include "harness/unified_diff.h"

namespace golden {

namespace {

constexpr std::string_view kUpdateVariable = "GOLDEN_UPDATE";
constexpr std::string_view kToolOverride = "VELL_BINARY";
constexpr std::string_view kProjectRoot = "GOLDEN_PROJECT_ROOT";

// The case name goes in without quotes, so it must be a word that the shells read as it stands.
std::string case_arguments(const AcceptInvocation& invocation) {
    return " --exact " + invocation.case_name + " --show-output";
}

// cmd.exe takes a variable's value up to the closing quote of `set "NAME=value"`.
std::string cmd_set(std::string_view name, std::string_view value) {
    return "set \"" + std::string(name) + "=" + std::string(value) + "\"&& ";
}

// Inside single quotes PowerShell expands nothing, and a doubled quote stands for one: it's
// becomes 'it''s'.
std::string powershell_quoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

std::size_t count_crlf(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

// Only a CR directly before an LF goes; a lone CR, or one at the very end, is content and stays.
// "a\r\r\n" becomes "a\r\n".
std::string without_cr_before_lf(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n') {
            plain += text[at];
        }
    }
    return plain;
}

}  // namespace

std::string posix_accept_command(const AcceptInvocation& invocation) {
    std::string line;
    if (invocation.tool_override) {
        line += std::string(kToolOverride) + "=" + shell_word_of_bytes(*invocation.tool_override) + " ";
    }
    if (invocation.project_root) {
        line += std::string(kProjectRoot) + "=" + shell_word_of_bytes(*invocation.project_root) + " ";
    }
    return line + std::string(kUpdateVariable) + "=1 " + shell_word_of_bytes(invocation.program) +
           case_arguments(invocation);
}

std::string cmd_accept_command(const AcceptInvocation& invocation) {
    // With /s, cmd strips just the first and the last quote of what follows /c, so the quotes
    // inside survive. Without overrides the line reads: cmd /s /c "set "GOLDEN_UPDATE=1"&&
    // "C:\t\g.exe" --exact a --show-output".
    std::string line = "cmd /s /c \"";
    if (invocation.tool_override) {
        line += cmd_set(kToolOverride, *invocation.tool_override);
    }
    if (invocation.project_root) {
        line += cmd_set(kProjectRoot, *invocation.project_root);
    }
    return line + cmd_set(kUpdateVariable, "1") + "\"" + invocation.program + "\"" + case_arguments(invocation) + "\"";
}

std::string powershell_accept_command(const AcceptInvocation& invocation) {
    std::string saves;
    std::string sets;
    std::string restores;
    // $env: belongs to the whole session, unlike the plain variables of the script block, so old
    // values are saved before any is set and put back in finally. One that was unset is saved as
    // $null, and assigning that removes it again.
    const auto set_for_the_run = [&](std::string_view name, std::string_view value, std::string_view saved) {
        saves += "$" + std::string(saved) + " = $env:" + std::string(name) + "; ";
        sets += "$env:" + std::string(name) + " = " + powershell_quoted(value) + "; ";
        restores += "; $env:" + std::string(name) + " = $" + std::string(saved);
    };
    if (invocation.tool_override) {
        set_for_the_run(kToolOverride, *invocation.tool_override, "tool");
    }
    if (invocation.project_root) {
        set_for_the_run(kProjectRoot, *invocation.project_root, "root");
    }
    set_for_the_run(kUpdateVariable, "1", "update");
    // GOLDEN_UPDATE is always among the restores, so substr(2) has a leading "; " to drop.
    return "& { " + saves + sets + "try { & " + powershell_quoted(invocation.program) + case_arguments(invocation) +
           " } finally { " + restores.substr(2) + " } }";
}

std::string output_mismatch(std::string_view golden, std::string_view actual, std::string_view golden_name) {
    // The texts must differ when this is called, as equal ones would also be reported as a
    // line-ending difference. Past this check, a side without CRLF means that the other has some.
    if (without_cr_before_lf(golden) != without_cr_before_lf(actual)) {
        return unified_diff(golden, actual, golden_name, "actual");
    }
    const std::size_t golden_crlf = count_crlf(golden);
    const std::size_t actual_crlf = count_crlf(actual);
    std::string sides;
    if (golden_crlf == 0) {
        sides = "the output ends its lines with CRLF, the golden file with LF";
    } else if (actual_crlf == 0) {
        sides = "the golden file ends its lines with CRLF, the output with LF";
    } else {
        // Golden "a\r\nb\n" and output "a\nb\r\n" come here, with one CRLF each.
        sides = "both hold CRLF line endings, in different lines";
    }
    return "standard output differs from " + escape_for_display(golden_name) + " only in line endings: " + sides +
           ".\n";
}

}  // namespace golden
