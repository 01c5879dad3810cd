#include "harness/suite_settings.h"
#include "harness/unified_diff.h"

namespace golden {

// The variables the standard library reads for the temporary folder, in its order. It takes the
// first that is set, even when empty, which names no folder at all.
TempFolder temp_folder_from(const platform::EnvLookup& environment) {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const std::optional<std::string> value = environment(variable)) {
            const std::string shown = value->empty() ? "\"\"" : escape_for_display(*value);
            return {shown, std::string(variable) + " names", "TMPDIR"};
        }
    }
    return {"/tmp", "by default (TMPDIR is unset)", "TMPDIR"};
}

}  // namespace golden
