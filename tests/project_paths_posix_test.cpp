#include "tests/project_paths.h"

#include <gtest/gtest.h>

namespace golden {

std::filesystem::path project_root() { return "/projects/tool"; }

namespace {

// The tool must see the very path the suite names: another byte would name another file.
TEST(ProjectPathsPosixTest, ToolSeesThePathsBytesAsTheyAre) {
    for (const std::string bytes : {"/p/back\\slash/vell", "/p/not-text-\xff\xfe/vell", "/p/plain/vell"}) {
        EXPECT_EQ(path_text(std::filesystem::path(bytes)), bytes);
    }
}

TEST(ProjectPathsPosixTest, DisplayShowsBytesThatAreNotTextAsReplacements) {
    // The single byte 0xFF becomes the three bytes of U+FFFD, so display text, unlike path_text,
    // cannot be turned back into the path.
    EXPECT_EQ(display_text(std::filesystem::path("/p/\xff/vell")), "/p/\xEF\xBF\xBD/vell");
}

TEST(ProjectPathsPosixTest, DefaultToolIsTheProjectsDebugBuild) {
    EXPECT_EQ(default_tool_path(), std::filesystem::path("/projects/tool/target/debug/vell"));
}

}  // namespace
}  // namespace golden
