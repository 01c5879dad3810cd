#include "harness/suite_settings.h"
#include "platform/utf8.h"

namespace golden {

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
