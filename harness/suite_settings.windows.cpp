#include "harness/suite_settings.h"
#include "platform/utf8.h"

namespace golden {

// The system takes TMP, then TEMP, then the user's profile folder; a value that is not text names
// no folder to it.
TempFolder temp_folder_from(const platform::EnvLookup& environment) {
    for (const char* variable : {"TMP", "TEMP", "USERPROFILE"}) {
        if (const std::optional<std::string> value = environment(variable);
            value && !value->empty() && platform::is_valid_utf8(*value)) {
            return {*value, std::string(variable) + " names", "TMP"};
        }
    }
    return {"the Windows folder", "by default (TMP and TEMP are unset)", "TMP"};
}

}  // namespace golden
