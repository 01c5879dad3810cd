/*
 * Builds the cmd.exe form of the script, which needs no executable flag.
 */
#include "harness/kept_homes.h"

#include <filesystem>
#include <system_error>

#include "harness/project_paths.h"

namespace golden {

std::string_view reproduce_script_name() { return "reproduce.cmd"; }

ReproduceScript reproduce_script(std::string_view case_name, const std::vector<ReplayRun>& runs) {
    std::error_code error;
    const std::filesystem::path working_directory = std::filesystem::current_path(error);
    // hint_path gives text with backslashes, not raw bytes, because the cmd.exe form takes its
    // input as text.
    return {std::string(reproduce_script_name()), cmd_reproduce_script(case_name, hint_path(working_directory), runs),
            false};
}

}  // namespace golden
