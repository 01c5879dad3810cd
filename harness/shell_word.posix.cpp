/*
 * Joins a command's program and arguments with single spaces, each first decoded and made a shell
 * word on its own.
 */
#include "harness/shell_word.h"

#include "platform/utf8.h"

namespace golden {

std::string command_words(const platform::ProcessCommand& command) {
    std::string text = shell_word(platform::decode_utf8_lossy(command.program));
    for (const std::string& argument : command.arguments) {
        text += ' ';
        text += shell_word(platform::decode_utf8_lossy(argument));
    }
    return text;
}

}  // namespace golden
