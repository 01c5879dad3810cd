/*
 * Checks how environment variables settle the project root and the default tool path, using POSIX
 * paths. The tests spell out their variables through env_of and read the result of
 * read_suite_settings. A root that cannot be used still comes back with its path, next to a
 * refusal text, so both are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness/project_paths.h"
#include "harness/suite_settings.h"
#include "platform/files.h"
#include "platform/temp_dir.h"
#include "platform/utf8.h"
#include "runner/env_testing.h"

namespace golden {
namespace {

TEST(SuiteSettingsPosixTest, DefaultToolIsTheProjectsDebugBuild) {
    EXPECT_EQ(read_suite_settings(testing_support::env_of({})).default_tool(SourcePosition::here()),
              std::filesystem::path("/projects/tool/target/debug/vell"));
}

TEST(SuiteSettingsPosixTest, RootIsTheBuiltInOneUnlessTheVariableNamesAnother) {
    const platform::TempDir other = platform::TempDir::create().value();
    struct Case {
        std::map<std::string, std::string> variables;
        std::filesystem::path root;
    };
    // An empty value counts as unset. The relative "." is joined to the current folder but not
    // normalised: path equality goes element by element, so the expected root must keep its final
    // ".".
    const std::vector<Case> cases = {
        {{}, "/projects/tool"},
        {{{"GOLDEN_PROJECT_ROOT", ""}}, "/projects/tool"},
        {{{"GOLDEN_PROJECT_ROOT", other.path().string()}}, other.path()},
        {{{"GOLDEN_PROJECT_ROOT", "."}}, std::filesystem::current_path() / "."},
    };
    for (const Case& c : cases) {
        const ProjectRoot root = read_suite_settings(testing_support::env_of(c.variables)).project_root;
        EXPECT_EQ(root.path, c.root);
        EXPECT_EQ(root.refusal, "");
        EXPECT_EQ(golden_dir_in(root.path), c.root / "tests/golden/vell");
    }
}

// A root that is not there must not quietly become the built-in one: the run would test the wrong files.
TEST(SuiteSettingsPosixTest, RootThatIsNoFolderIsRefusedNamingTheVariable) {
    const platform::TempDir dir = platform::TempDir::create().value();
    const std::string file = (dir.path() / "file").string();
    // Without the file, this value would be one more missing path and the not-a-folder case would
    // go untested.
    ASSERT_TRUE(platform::write_file(file, "x"));
    const std::string missing = (dir.path() / "missing").string();
    for (const std::string& value : {missing, file, std::string("/p/not-text-\xff")}) {
        const ProjectRoot root =
            read_suite_settings(testing_support::env_of({{"GOLDEN_PROJECT_ROOT", value}})).project_root;
        EXPECT_EQ(root.refusal, "GOLDEN_PROJECT_ROOT is \"" + platform::decode_utf8_lossy(value) +
                                    "\", which names no existing folder");
        // The message shows a lossy decoding, while the path must still hold the bytes as given,
        // 0xff included.
        EXPECT_EQ(root.path, std::filesystem::path(value));
    }
}

}  // namespace
}  // namespace golden
