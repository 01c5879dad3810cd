// Marking a file as just written: the way a program tells whoever watches a path that it was there.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

// Creates the file empty when it is absent; otherwise sets its modification time to now and
// leaves its contents alone.
Status touch_file(const std::filesystem::path& path);

}  // namespace golden::platform
