// How a Windows command line splits into arguments, for the Windows process arguments and their
// test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golden::platform {

// The arguments of `line` by the rules of CommandLineToArgvW, which the system's programs share:
// the program name up to the next quote when it starts with one, else up to a blank; then
// arguments split at blanks outside quotes, where 2n backslashes and a quote are n backslashes and
// a quote that opens or closes, 2n+1 backslashes and a quote are n backslashes and a literal quote,
// and of a run of quotes each third one is literal. Nothing for an empty line.
std::vector<std::wstring> split_command_line(std::wstring_view line);

}  // namespace golden::platform
