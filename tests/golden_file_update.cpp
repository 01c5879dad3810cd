#include "tests/golden_file_update.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/current_executable.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runner/capture.h"
#include "tests/golden_exit_code.h"
#include "tests/golden_update.h"
#include "tests/project_paths.h"
#include "tests/shell_word.h"
#include "tests/unified_diff.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

// Whether the exit-code file would pass the exit check for this code.
bool exit_golden_holds(const fs::path& path, int exit_code) {
    const platform::Result<std::string> text = platform::read_file(path);
    if (!text || !platform::is_valid_utf8(text.value())) {
        return false;
    }
    const ParsedExitCode parsed = parse_exit_code_text(text.value());
    return !parsed.error && parsed.value == exit_code;
}

// The command line that runs one case again in update mode, with this run's tool override.
std::string accept_command(std::string_view case_name) {
    std::string line;
    if (const std::optional<std::string> override_bytes = platform::env_bytes(kToolOverrideVariable)) {
        line +=
            std::string(kToolOverrideVariable) + "=" + shell_word(platform::decode_utf8_lossy(*override_bytes)) + " ";
    }
    const platform::Result<fs::path> program = platform::current_executable_path();
    // The bare name still tells the user what to run should the system not say where this program is.
    const std::string program_text = program ? platform::decode_utf8_lossy(path_text(program.value())) : "golden_vell";
    return line + "GOLDEN_UPDATE=1 " + shell_word(program_text) + " --exact " + std::string(case_name) +
           " --show-output";
}

}  // namespace

void update_exit_golden(const ToolRun& result, std::string_view key) {
    const GoldenUpdate update = golden_update_from(platform::process_environment_bytes());
    if (!update.requested()) {
        return;
    }
    const fs::path path = golden_dir() / (std::string(key) + ".exitcode");
    // -1 would read as an exit code, and every later crash would pass; so would bash's 128 plus
    // the signal's number for a tool that crashed in a shell line.
    if (result.signalled) {
        print_to_standard_error("not updating " + display_text(path) +
                                ": the tool was ended by a signal, not an exit code\n");
        return;
    }
    if (const std::optional<int> signal = result.shell_reported_signal()) {
        print_to_standard_error("not updating " + display_text(path) + ": bash exited with " +
                                std::to_string(result.exit_code()) + ", its status for a command ended by signal " +
                                std::to_string(*signal) + ", not an exit code\n");
        return;
    }
    if (!exit_golden_holds(path, result.exit_code())) {
        update_golden_file(update, path, display_text(path), std::to_string(result.exit_code()) + "\n");
    }
}

void hint_exit_mismatch(const ToolRun& result, std::string_view key, int expected) {
    // A tool ended by a signal has no exit code to accept; update mode refuses to record it too.
    if (result.ended_by_signal() || !golden_diff_from(platform::process_environment_bytes())) {
        return;
    }
    const fs::path path = golden_dir() / (std::string(key) + ".exitcode");
    print_to_standard_error(display_text(path) + " holds exit code " + std::to_string(expected) +
                            "; the tool exited with " + std::to_string(result.exit_code()) +
                            ".\nTo accept the new exit code, run:\n    " +
                            accept_command("golden_" + std::string(key)) + "\n");
}

void prepare_stdout_check(const ToolRun& result, std::string_view key) {
    const platform::EnvLookup environment = platform::process_environment_bytes();
    const GoldenUpdate update = golden_update_from(environment);
    const bool diff_requested = golden_diff_from(environment);
    if (!update.requested() && !diff_requested) {
        return;
    }
    const fs::path path = golden_dir() / (std::string(key) + ".stdout");
    const platform::Result<std::string> golden = platform::read_file(path);
    if (golden && golden.value() == result.standard_output) {
        return;
    }
    if (update.requested() && update_golden_file(update, path, display_text(path), result.standard_output)) {
        return;
    }
    if (golden && diff_requested) {
        const std::string accept = accept_command("golden_" + std::string(key));
        // Two writes: the diff of a large output is not copied to add the command.
        print_to_standard_error(unified_diff(golden.value(), result.standard_output, display_text(path), "actual"));
        print_to_standard_error("To accept the actual output, run:\n    " + accept + "\n");
    }
}

}  // namespace golden
