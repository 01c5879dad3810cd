// Where the running program's executable file is, for command lines that run it again.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

// The absolute path of the running executable, links resolved where the system resolves them.
Result<std::filesystem::path> current_executable_path();

}  // namespace golden::platform
