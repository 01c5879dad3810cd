#include "harness/suite_settings.h"
#include "platform/utf8.h"

namespace golden {

std::string tool_path_fault(std::string_view value) {
    if (value.find('"') == std::string_view::npos) {
        return {};
    }
    const std::string variable(kToolVariable);
    return ", which names no path on this system: a Windows path holds no quotes, so set " + variable +
           " without them (set " + variable + "=C:\\path\\to\\vell.exe)";
}

// The system takes TMP, then TEMP, then the user's profile folder; a value that is not text names
// no folder to it.
TempFolder temp_folder_from(const platform::EnvLookup& environment) {
    constexpr std::string_view kFirst = "TMP";
    constexpr std::string_view kSecond = "TEMP";
    for (const std::string_view variable : {kFirst, kSecond, std::string_view("USERPROFILE")}) {
        if (const std::optional<std::string> value = environment(variable);
            value && !value->empty() && platform::is_valid_utf8(*value)) {
            return {*value, std::string(variable) + " names", std::string(kFirst)};
        }
    }
    return {"the Windows folder", "by default (" + std::string(kFirst) + " and " + std::string(kSecond) + " are unset)",
            std::string(kFirst)};
}

}  // namespace golden
