// Words for a bash line, as the suite writes them into the lines it runs and the command lines it
// shows to the user.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace golden
