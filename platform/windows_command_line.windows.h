// The command line that CreateProcessW is given to start a program: shared by the process layer and
// the Windows test support that starts processes of its own.
#pragma once

#include <string>

#include "platform/process.h"
#include "platform/result.h"

namespace golden::platform {

// The program in quotes as it stands, then each argument quoted so that the C runtime parses it
// back unchanged. A program name that holds a quote cannot be passed and is refused.
Result<std::wstring> windows_command_line(const ProcessCommand& command);

}  // namespace golden::platform
