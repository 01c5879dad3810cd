#include "harness/sandbox_home.h"
#include "platform/env.h"

namespace golden {

// The system takes TMP, then TEMP, then the user's profile folder.
TempFolder temp_folder() {
    for (const char* variable : {"TMP", "TEMP", "USERPROFILE"}) {
        if (const std::optional<std::string> value = platform::env_var(variable); value && !value->empty()) {
            return {*value, std::string(variable) + " names", "TMP"};
        }
    }
    return {"the Windows folder", "by default (TMP and TEMP are unset)", "TMP"};
}

}  // namespace golden
