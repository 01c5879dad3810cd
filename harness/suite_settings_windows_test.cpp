#include "harness/suite_settings.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "runner/env_testing.h"

namespace golden {
namespace {

using Assignments = std::vector<std::pair<std::string, std::string>>;

Assignments profile_for(std::string_view home_text) {
    const std::filesystem::path home = platform::path_from_utf8(home_text);
    Assignments assignments;
    for (const ProfileVariable& variable : profile_variables_from(testing_support::env_of({}))) {
        assignments.emplace_back(variable.name, variable.in_home(home));
    }
    return assignments;
}

// Set whatever the suite inherits: Windows sets them for every user, and a tool that found one
// missing would ask the system for the user's real folder instead.
TEST(SuiteSettingsWindowsTest, ProfileFoldersAndHomeDrivePointIntoTheHome) {
    EXPECT_EQ(profile_for("C:\\Users\\Jos\xc3\xa9\\AppData\\Local\\Temp\\.tmpAb12"),
              (Assignments{{"APPDATA", "C:\\Users\\Jos\xc3\xa9\\AppData\\Local\\Temp\\.tmpAb12\\AppData\\Roaming"},
                           {"LOCALAPPDATA", "C:\\Users\\Jos\xc3\xa9\\AppData\\Local\\Temp\\.tmpAb12\\AppData\\Local"},
                           {"HOMEDRIVE", "C:"},
                           {"HOMEPATH", "\\Users\\Jos\xc3\xa9\\AppData\\Local\\Temp\\.tmpAb12"}}));
    const Assignments other_drive = profile_for("D:\\t\\.tmpCd34");
    ASSERT_EQ(other_drive.size(), 4u);
    EXPECT_EQ(other_drive[2].second + other_drive[3].second, "D:\\t\\.tmpCd34");
}

}  // namespace
}  // namespace golden
