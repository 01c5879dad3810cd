// Processes a case's tool runs left running in its sandbox home, which the case's end kills: what
// standard error says of them and of a home that could not be removed, and the failure with
// GOLDEN_LEAKS=fail.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/home_processes.h"

namespace golden {

// "{case}: killed process {id}, which the case left running: {command}\n", the command line quoted
// word by word as a POSIX shell reads it.
std::string killed_process_line(std::string_view case_name, const platform::FoundProcess& process);

// "{case}: could not remove its sandbox home {path}\n"
std::string home_left_line(std::string_view case_name, const std::filesystem::path& home);

// "the case left {n} process(es) running, killed at its end (GOLDEN_LEAKS=fail): {id} {command}; …"
std::string left_processes_failure(const std::vector<platform::FoundProcess>& processes);

// Written straight to the process's standard error, captured output or not: a leak or a home left
// behind must never go unseen, in a passing case either.
void say_on_standard_error(std::string_view line);

}  // namespace golden
