// What files.cpp asks of each platform's files file; no other file of the project needs it.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

// Implemented once per platform: renames `from` to `to`, replacing a file that `to` names.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace golden::platform
