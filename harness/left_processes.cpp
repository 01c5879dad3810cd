/*
 * Words the messages about processes and homes a case leaves behind, and writes such lines to
 * standard error. Both process messages share command_text, so a command reads the same in either.
 * The line builders end with a newline, while the failure text does not.
 */
#include "harness/left_processes.h"

#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "platform/standard_streams.h"
#include "runner/capture.h"

namespace golden {

namespace {

std::string command_text(const platform::FoundProcess& process) {
    if (process.command_line.empty()) {
        return "(no command line)";
    }
    std::string text;
    for (const std::string& word : process.command_line) {
        // The separator depends on the text so far, so the first word gets no leading space.
        text += (text.empty() ? "" : " ") + shell_word_of_bytes(word);
    }
    return text;
}

}  // namespace

std::string killed_process_line(std::string_view case_name, const platform::FoundProcess& process) {
    return std::string(case_name) + ": killed process " + std::to_string(process.id) +
           ", which the case left running: " + command_text(process) + "\n";
}

std::string home_left_line(std::string_view case_name, const std::filesystem::path& home) {
    return std::string(case_name) + ": could not remove its sandbox home " + shell_word_of_bytes(utf8_bytes(home)) +
           "\n";
}

std::string left_processes_failure(const std::vector<platform::FoundProcess>& processes) {
    std::string text = "the case left " + std::to_string(processes.size()) +
                       (processes.size() == 1 ? " process" : " processes") +
                       " running, killed at its end (GOLDEN_LEAKS=fail): ";
    for (std::size_t index = 0; index < processes.size(); ++index) {
        // Entries are parted by "; ", as in "12 vell; 13 sleep 60".
        text += (index == 0 ? "" : "; ") + std::to_string(processes[index].id) + " " + command_text(processes[index]);
    }
    return text;
}

void say_on_standard_error(std::string_view line) {
    // Held until the function returns, so the line is written whole among writers that take the
    // same lock.
    auto lock = lock_standard_streams();
    static_cast<void>(platform::write_standard_error(line));
}

}  // namespace golden
