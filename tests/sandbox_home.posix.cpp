#include "tests/sandbox_home.h"
#include "platform/env.h"
#include "tests/unified_diff.h"

namespace golden {

// The variables the standard library reads for the temporary folder, in its order; an empty one
// counts as unset.
TempFolder temp_folder() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const std::optional<std::string> value = platform::env_bytes(variable); value && !value->empty()) {
            return {escape_for_display(*value), std::string(variable) + " names", "TMPDIR"};
        }
    }
    return {"/tmp", "by default (TMPDIR is unset)", "TMPDIR"};
}

}  // namespace golden
