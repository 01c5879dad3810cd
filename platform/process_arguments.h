// The arguments the process was started with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace golden::platform {

// The process arguments as UTF-8 texts, the program's invocation name first; nullopt when one of
// them is not valid text.
std::optional<std::vector<std::string>> process_arguments(int argc, char** argv);

}  // namespace golden::platform
