#include "harness/golden_orphans.h"
#include "harness/project_paths.h"

namespace golden {

// cmd.exe takes a forward slash for a switch, so every separator is a backslash; a Windows path
// holds no double quote. PowerShell's `del` takes one path, so each file gets a command of its own.
std::string removal_command_lines(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> texts;
    for (std::filesystem::path path : paths) {
        texts.push_back(display_text(path.make_preferred()));
    }
    return "    cmd.exe:    " + cmd_removal_command(texts) + "\n    PowerShell: " + powershell_removal_command(texts) +
           "\n";
}

}  // namespace golden
