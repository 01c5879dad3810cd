/*
 * Builds the sh form of the script and marks it executable, so a kept home's runs can be started
 * directly from the folder.
 */
#include "harness/kept_homes.h"

#include <filesystem>
#include <system_error>

#include "harness/project_paths.h"

namespace golden {

std::string_view reproduce_script_name() { return "reproduce.sh"; }

ReproduceScript reproduce_script(std::string_view case_name, const std::vector<ReplayRun>& runs) {
    std::error_code error;
    // The script changes into this directory first, so relative paths in the runs resolve as they
    // did in the suite.
    const std::filesystem::path working_directory = std::filesystem::current_path(error);
    return {std::string(reproduce_script_name()),
            posix_reproduce_script(case_name, utf8_bytes(working_directory), runs), true};
}

}  // namespace golden
