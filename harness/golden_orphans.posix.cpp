#include "harness/golden_orphans.h"
#include "harness/project_paths.h"
#include "harness/shell_word.h"

namespace golden {

std::string removal_command(const std::vector<std::filesystem::path>& paths) {
    std::string command = "rm --";
    for (const std::filesystem::path& path : paths) {
        command += " " + shell_word(display_text(path));
    }
    return command;
}

}  // namespace golden
