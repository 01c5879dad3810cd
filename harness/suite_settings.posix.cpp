#include "harness/suite_settings.h"
#include "harness/project_paths.h"
#include "harness/unified_diff.h"

namespace golden {

namespace fs = std::filesystem;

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

// Each at the place under HOME that a tool takes when the variable is unset.
std::vector<ProfileVariable> profile_variables_from(const platform::EnvLookup& environment) {
    static constexpr ProfileVariable kBaseFolders[] = {
        {"XDG_CONFIG_HOME", [](const fs::path& home) { return utf8_bytes(home / ".config"); }},
        {"XDG_DATA_HOME", [](const fs::path& home) { return utf8_bytes(home / ".local" / "share"); }},
        {"XDG_STATE_HOME", [](const fs::path& home) { return utf8_bytes(home / ".local" / "state"); }},
        {"XDG_CACHE_HOME", [](const fs::path& home) { return utf8_bytes(home / ".cache"); }},
    };
    std::vector<ProfileVariable> inherited;
    for (const ProfileVariable& variable : kBaseFolders) {
        if (environment(variable.name)) {
            inherited.push_back(variable);
        }
    }
    return inherited;
}

}  // namespace golden
