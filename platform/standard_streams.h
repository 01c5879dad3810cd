// The process's own standard output and standard error, written without buffering.
#pragma once

#include <string_view>

#include "platform/result.h"

namespace golden::platform {

// Once at start-up: a broken pipe on standard output becomes an error value, not a signal, and a
// standard stream the process was started without stays failing (no file opened later takes its place).
void prepare_standard_streams();

Status write_standard_output(std::string_view bytes);
Status write_standard_error(std::string_view bytes);

// Standard output is an interactive terminal (isatty on POSIX; on Windows a console, or a
// named pipe "msys-*-pty*" / "cygwin-*-pty*").
bool standard_output_is_terminal();

}  // namespace golden::platform
