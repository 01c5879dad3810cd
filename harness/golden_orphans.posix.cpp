/*
 * Builds the indented `rm` line that deletes the given paths, quoting each path's own bytes as one
 * shell word.
 */
#include "harness/golden_orphans.h"
#include "harness/shell_word.h"

namespace golden {

std::string removal_command_lines(const std::vector<std::filesystem::path>& paths) {
    std::string command = "    rm --";
    for (const std::filesystem::path& path : paths) {
        command += " " + posix_sh_word_of_bytes(path.native());
    }
    return command + "\n";
}

}  // namespace golden
