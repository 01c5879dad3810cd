// Compiled into each suite executable with the root it was configured for
// (GOLDEN_BUILT_IN_PROJECT_ROOT).
#include "harness/project_paths.h"
#include "platform/files.h"

namespace golden {

std::filesystem::path built_in_project_root() { return platform::path_from_utf8(GOLDEN_BUILT_IN_PROJECT_ROOT); }

}  // namespace golden
