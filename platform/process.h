// Runs a child process with piped standard streams and collects its exit status and output.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace golden::platform {

struct ProcessCommand {
    // A program name without a directory separator is looked up on the program search path.
    std::string program;
    std::vector<std::string> arguments;
    // Set on top of the inherited environment, in order; a variable of the same name is replaced.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct ProcessOutput {
    int exit_code = 0;  // signed 32-bit exit code, -1 when the process was ended by a signal
    std::string standard_output;
    std::string standard_error;
};

// Standard input is a pipe closed at once (the child reads end of file); standard output and
// standard error are drained concurrently to end of file; then the child is waited for without a
// time limit. Failing to start or wait for the child is an error; a read error on one of the output
// pipes yields an empty string for that stream.
Result<ProcessOutput> run_process(const ProcessCommand& command);

}  // namespace golden::platform
