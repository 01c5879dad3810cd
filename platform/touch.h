// Marking a file as just written: the way a program tells whoever watches a path that it was there.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

// Whether touching made the file or found it there.
enum class Touched { created, existed };

// Creates the file empty when it is absent; otherwise sets its modification time to now and
// leaves its contents alone. Only a regular file is touched: anything else under the name (a fifo,
// a device) is refused at once ("not a regular file").
Result<Touched> touch_file(const std::filesystem::path& path);

}  // namespace golden::platform
