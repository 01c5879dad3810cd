#include "harness/suite_settings.h"
#include "harness/unified_diff.h"

namespace golden {

std::string tool_path_fault(std::string_view) { return {}; }

// The variables the standard library reads for the temporary folder, in its order. It takes the
// first that is set, even when empty, which names no folder at all.
TempFolder temp_folder_from(const platform::EnvLookup& environment) {
    constexpr std::string_view kFirst = "TMPDIR";
    for (const std::string_view variable :
         {kFirst, std::string_view("TMP"), std::string_view("TEMP"), std::string_view("TEMPDIR")}) {
        if (const std::optional<std::string> value = environment(variable)) {
            const std::string shown = value->empty() ? "\"\"" : escape_for_display(*value);
            return {shown, std::string(variable) + " names", std::string(kFirst)};
        }
    }
    return {"/tmp", "by default (" + std::string(kFirst) + " is unset)", std::string(kFirst)};
}

}  // namespace golden
