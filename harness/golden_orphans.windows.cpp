#include "harness/golden_orphans.h"
#include "harness/project_paths.h"

namespace golden {

// cmd.exe takes a forward slash for a switch, so every separator is a backslash; a Windows path
// holds no double quote.
std::string removal_command(const std::vector<std::filesystem::path>& paths) {
    std::string command = "del";
    for (std::filesystem::path path : paths) {
        command += " \"" + display_text(path.make_preferred()) + "\"";
    }
    return command;
}

}  // namespace golden
