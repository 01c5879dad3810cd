#include "harness/suite_settings.h"
#include "harness/project_paths.h"
#include "platform/utf8.h"

namespace golden {

namespace fs = std::filesystem;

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

// The profile folders where the system would put them for a user whose profile is the home, and
// the home split into its drive and the rest, which together spell it again.
std::vector<ProfileVariable> profile_variables_from(const platform::EnvLookup&) {
    return {
        {"APPDATA", [](const fs::path& home) { return utf8_bytes(home / "AppData" / "Roaming"); }},
        {"LOCALAPPDATA", [](const fs::path& home) { return utf8_bytes(home / "AppData" / "Local"); }},
        {"HOMEDRIVE", [](const fs::path& home) { return utf8_bytes(home.root_name()); }},
        {"HOMEPATH", [](const fs::path& home) { return utf8_bytes(home.root_directory() / home.relative_path()); }},
    };
}

}  // namespace golden
