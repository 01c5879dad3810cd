// What the tests of the commands for cmd.exe run them with: a command line handed to Windows as it
// is, as a user's cmd.exe hands on what was typed, with its standard output and error caught.
#pragma once

#include <filesystem>
#include <string>

namespace golden::testing_support {

// What cmd.exe would read into a value or an argument, were it not escaped: a quote that closes
// the quotes before an `&`, variables to expand with % and with !, carets, parentheses and a pipe.
// (Wine's cmd reads a batch file in the OEM code page whatever chcp says, so letters beyond ASCII
// are left to the tests of the texts.)
inline const std::string kCmdHostileText = "C:\\a b & \"q\" & %OS% !OS! a^b (c)|d";

struct RawRun {
    unsigned long exit_code = 0;
    std::string standard_output;
    std::string standard_error;
};

// Runs `command_line` (UTF-8) with no standard input; its streams go through files in `scratch`,
// removed afterwards. A run that cannot be started has exit code 0xFFFFFFFF and no output.
RawRun run_raw_command_line(const std::string& command_line, const std::filesystem::path& scratch);

// The path of the tests' echo tool (echo_tool.windows.cpp) as the suite names a program.
std::string echo_tool_path();

}  // namespace golden::testing_support
