// What temp_dir.cpp asks of each platform's temp_dir file; no other file of the project needs it.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

// Implemented once per platform: creates `path` as a directory that only its owner may use.
// Fails with AlreadyExists when the name is taken.
Status create_private_directory(const std::filesystem::path& path);

}  // namespace golden::platform
