#include "harness/kept_homes.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "platform/files.h"
#include "platform/live_resources.h"
#include "runner/capture.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

// Text in a batch file, where cmd.exe expands a single % even between double quotes.
std::string cmd_value(std::string_view text) {
    std::string doubled;
    for (const char c : text) {
        doubled += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return doubled;
}

// A word as the Windows command line reads it back as one argument, in a batch file.
std::string cmd_word(std::string_view text) {
    constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:+,=@-\\";
    if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) {
        return std::string(text);
    }
    std::string word = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a double quote are doubled, and the quote escaped.
        word.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        word += c;
    }
    word.append(2 * backslashes, '\\');
    return cmd_value(word + "\"");
}

}  // namespace

std::string posix_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                   const std::vector<platform::ProcessCommand>& commands) {
    std::string script = "#!/bin/sh\n# The tool runs of " + std::string(case_name) +
                         ", in the order the suite ran them: the same program, arguments and\n"
                         "# sandbox variables, standard input at its end, the suite's working directory.\n"
                         "cd -- " +
                         posix_sh_word_of_bytes(working_directory) + " || exit\n";
    for (const platform::ProcessCommand& command : commands) {
        script += command_line(command, posix_sh_word_of_bytes) + " </dev/null\n";
    }
    return script;
}

std::string cmd_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                 const std::vector<platform::ProcessCommand>& commands) {
    std::string script = "@echo off\r\nrem The tool runs of " + std::string(case_name) +
                         ", in the order the suite ran them: the same program, arguments and\r\n"
                         "rem sandbox variables, standard input at its end, the suite's working directory.\r\n"
                         "setlocal\r\ncd /d \"" +
                         cmd_value(working_directory) + "\" || exit /b 1\r\n";
    for (const platform::ProcessCommand& command : commands) {
        for (const auto& [name, value] : command.environment) {
            script += "set \"" + name + "=" + cmd_value(value) + "\"\r\n";
        }
        script += "\"" + cmd_value(command.program) + "\"";
        for (const std::string& argument : command.arguments) {
            script += " " + cmd_word(argument);
        }
        script += " <NUL\r\n";
    }
    return script;
}

void KeptHomes::keep(std::string_view case_name, platform::TempDir home, const ReproduceScript& script) {
    const fs::path file = home.path() / script.file_name;
    platform::Status written;
    // Inside the home, which a run that ends meanwhile removes once this is done. The tool had the
    // home to itself: the script is made new, so that a link or a fifo it left under the name is
    // refused instead of written through or waited on.
    platform::live_resources().create_inside([&] {
        platform::Result<platform::OutputFile> made = platform::OutputFile::create_new(
            file, script.executable ? platform::NewFile::executable : platform::NewFile::plain);
        written = made ? made.value().write(script.text) : platform::Status(made.error());
    });
    if (!written) {
        print_to_standard_error("could not write " + hint_path(file) + ": " + written.error().message() + "\n");
    }
    const std::scoped_lock lock(mutex_);
    if (!named_) {
        homes_.push_back({std::string(case_name), std::move(home).keep()});
    }
}

std::string KeptHomes::notice() {
    const std::scoped_lock lock(mutex_);
    named_ = true;
    std::stable_sort(homes_.begin(), homes_.end(),
                     [](const KeptHome& a, const KeptHome& b) { return a.case_name < b.case_name; });
    std::string notice;
    for (const KeptHome& home : homes_) {
        notice += "kept the home of " + home.case_name + ": " + hint_path(home.path) + "\n";
    }
    return notice;
}

}  // namespace golden
