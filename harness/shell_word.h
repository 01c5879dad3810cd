// Words for a bash line, as the suite writes them into the lines it runs and the command lines it
// shows to the user.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace golden {

// Ordinary paths go in as they are; anything else single-quoted, so that blanks or shell
// characters in the project root cannot change the line's meaning.
std::string shell_word(std::string_view text);

// Any bytes as one word a POSIX shell reads back as exactly those bytes: text as shell_word quotes
// it; bytes that are not UTF-8 in bash's $'...' form, each such byte as \xNN.
std::string shell_word_of_bytes(std::string_view bytes);

// Any bytes as one word that any POSIX sh reads back as exactly those bytes: text as shell_word
// quotes it; each byte that is not UTF-8 as "$(printf '\\NNN')" (octal) between quoted runs of text.
std::string posix_sh_word_of_bytes(std::string_view bytes);

// A word made by the functions above, as the first word of a command: one whose unquoted start is a
// name and "=" (`X=Y`) is an assignment to the shell, so that start is single-quoted; any other
// word stays as it is.
std::string command_word(std::string word);

// `command` as one shell line: its environment as assignments before the program, then its
// arguments, each word spelled by `word_of_bytes` (shell_word_of_bytes for bash,
// posix_sh_word_of_bytes for any sh) and the program as command_word makes it.
std::string command_line(const platform::ProcessCommand& command, std::string (*word_of_bytes)(std::string_view));

// Text that one reading by cmd.exe, as it reads a line typed at its prompt or given to cmd /c,
// hands on as it is: each character it gives a meaning (^ & | < > ( ) ", and %) escaped with a
// caret, so that it opens no quotes, joins no second command and expands no variable.
std::string cmd_escaped(std::string_view text);

// A path as cmd.exe reads it at its prompt, as a program to run or a file to name: in double
// quotes, so that a blank or an & in it counts as a letter; each % outside them, escaped, between
// quoted parts.
std::string cmd_quoted_path(std::string_view path);

// Text as one argument of a Windows command line, as the program's runtime reads it back.
std::string windows_argument_word(std::string_view text);

// A line to paste at cmd.exe's prompt that runs `program` with `arguments` and the variables of
// `environment` set for that one run, in a cmd.exe of its own (cmd /d /v:off /c): every value, the
// program and each argument reach it as they are, whatever they hold.
std::string cmd_command_line(const std::vector<std::pair<std::string, std::string>>& environment,
                             std::string_view program, const std::vector<std::string>& arguments);

// The program in double quotes and each argument as the Windows command line takes it
// (windows_argument_word): the line Windows hands the program.
std::string windows_command_words(const platform::ProcessCommand& command);

// The program and its arguments as a message shows the command: on POSIX each word as shell_word
// quotes it, shown as text; on Windows windows_command_words. Implemented once per platform.
std::string command_words(const platform::ProcessCommand& command);

// Text in single quotes as PowerShell reads it back: each quote doubled, the typographic single
// quotes (U+2018 to U+201B), which PowerShell takes for quotes too, included.
std::string powershell_quoted(std::string_view text);

}  // namespace golden
