// The process's own standard output and standard error, written without buffering.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The process arguments as UTF-8 texts, the program's invocation name first; nullopt when one of
// them is not valid text.
std::optional<std::vector<std::string>> process_arguments(int argc, char** argv);

// Lines of the calling thread's stack, innermost first; empty where the platform gives none.
std::vector<std::string> capture_backtrace();

}  // namespace golden::platform
