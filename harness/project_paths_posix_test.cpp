#include "harness/project_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "platform/utf8.h"
#include "runner/env_testing.h"

namespace golden {

std::filesystem::path built_in_project_root() { return "/projects/tool"; }

namespace {

// The tool must see the very path the suite names: another byte would name another file.
TEST(ProjectPathsPosixTest, ToolSeesThePathsBytesAsTheyAre) {
    for (const std::string bytes : {"/p/back\\slash/vell", "/p/not-text-\xff\xfe/vell", "/p/plain/vell"}) {
        EXPECT_EQ(path_text(std::filesystem::path(bytes)), bytes);
    }
}

TEST(ProjectPathsPosixTest, DisplayShowsBytesThatAreNotTextAsReplacements) {
    EXPECT_EQ(display_text(std::filesystem::path("/p/\xff/vell")), "/p/\xEF\xBF\xBD/vell");
}

TEST(ProjectPathsPosixTest, DefaultToolIsTheProjectsDebugBuild) {
    EXPECT_EQ(default_tool_path(), std::filesystem::path("/projects/tool/target/debug/vell"));
}

TEST(ProjectPathsPosixTest, RootIsTheBuiltInOneUnlessTheVariableNamesAnother) {
    const platform::TempDir other = platform::TempDir::create().value();
    struct Case {
        std::map<std::string, std::string> variables;
        std::filesystem::path root;
    };
    const std::vector<Case> cases = {
        {{}, "/projects/tool"},
        {{{"GOLDEN_PROJECT_ROOT", ""}}, "/projects/tool"},
        {{{"GOLDEN_PROJECT_ROOT", other.path().string()}}, other.path()},
        {{{"GOLDEN_PROJECT_ROOT", "."}}, std::filesystem::current_path() / "."},
    };
    for (const Case& c : cases) {
        const ProjectRoot root = read_project_root(testing_support::env_of(c.variables));
        EXPECT_EQ(root.path, c.root);
        EXPECT_EQ(root.refusal, "");
        EXPECT_EQ(golden_dir_in(root.path), c.root / "tests/golden/vell");
    }
}

// A root that is not there must not quietly become the built-in one: the run would test the wrong files.
TEST(ProjectPathsPosixTest, RootThatIsNoFolderIsRefusedNamingTheVariable) {
    const platform::TempDir dir = platform::TempDir::create().value();
    const std::string file = (dir.path() / "file").string();
    ASSERT_TRUE(platform::write_file(file, "x"));
    const std::string missing = (dir.path() / "missing").string();
    for (const std::string& value : {missing, file, std::string("/p/not-text-\xff")}) {
        const ProjectRoot root = read_project_root(testing_support::env_of({{"GOLDEN_PROJECT_ROOT", value}}));
        EXPECT_EQ(root.refusal, "GOLDEN_PROJECT_ROOT is \"" + platform::decode_utf8_lossy(value) +
                                    "\", which names no existing folder");
        EXPECT_EQ(root.path, std::filesystem::path(value));
    }
}

}  // namespace
}  // namespace golden
