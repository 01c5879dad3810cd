// Compiled into each suite executable with the root it was configured for
// (GOLDEN_BUILT_IN_PROJECT_ROOT).
#include "platform/files.h"
#include "harness/project_paths.h"

namespace golden {

std::filesystem::path built_in_project_root() { return platform::path_from_utf8(GOLDEN_BUILT_IN_PROJECT_ROOT); }

}  // namespace golden
