#include "harness/shell_word.h"

namespace golden {

// Windows hands a program its command line as one text, which the program's runtime splits.
std::string command_words(const platform::ProcessCommand& command) {
    std::string text = "\"" + command.program + "\"";
    for (const std::string& argument : command.arguments) {
        text += ' ';
        text += windows_argument_word(argument);
    }
    return text;
}

}  // namespace golden
