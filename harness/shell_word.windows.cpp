#include "harness/shell_word.h"

namespace golden {

// Windows hands a program its command line as one text, which the program's runtime splits.
std::string command_words(const platform::ProcessCommand& command) { return windows_command_words(command); }

}  // namespace golden
